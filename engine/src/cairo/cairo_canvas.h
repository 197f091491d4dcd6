#pragma once

#include <cairo.h>

#include "engine/canvas.h"
#include "engine/linux/cairo_ptr.h"

namespace veltrin {

// Canvas over a cairo context, scaled from logical to physical pixels. Shared by the headless
// and GTK backends.
class CairoCanvas : public Canvas {
public:
    CairoCanvas(cairo_t* cr, double scale);
    void save() override;
    void restore() override;
    void translate(Offset by) override;
    void clipRect(const Rect& rect) override;
    void fillRect(const Rect& rect, Color color) override;
    void fillRoundedRect(const Rect& rect, double radius, Color color) override;
    void fillCircle(Offset center, double radius, Color color) override;
    void strokeArc(Offset center, double radius, double startAngle, double sweepAngle, double strokeWidth,
                   Color color) override;
    void drawText(const TextLayout& layout, Offset topLeft, Color color) override;
    void drawImage(const Image& image, const Rect& destination) override;

private:
    void setColor(Color c);
    cairo_t* cr_;
};

// A PNG decoded into a cairo image surface.
class CairoImage : public Image {
public:
    explicit CairoImage(CairoSurfacePtr surface) : surface_(std::move(surface)) {}
    int width() const override { return cairo_image_surface_get_width(surface_.get()); }
    int height() const override { return cairo_image_surface_get_height(surface_.get()); }
    cairo_surface_t* surface() const { return surface_.get(); }

private:
    CairoSurfacePtr surface_;
};

std::shared_ptr<Image> loadPngImage(const std::string& path);

}  // namespace veltrin
