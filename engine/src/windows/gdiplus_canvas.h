#pragma once

#include "gdiplus_session.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/canvas.h"

namespace veltrin {

// Canvas over a GDI+ graphics object, scaled from logical to physical pixels. GDI+ rather than
// Direct2D: under Wine, Direct2D draws no DirectWrite text.
class GdiplusCanvas : public Canvas {
public:
    GdiplusCanvas(Gdiplus::Graphics& graphics, double scale);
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
    Gdiplus::Graphics& g_;
    std::vector<Gdiplus::GraphicsState> saved_;
    std::unique_ptr<Gdiplus::StringFormat> format_;
};

// A decoded PNG.
class GdiplusImage : public Image {
public:
    explicit GdiplusImage(std::unique_ptr<Gdiplus::Bitmap> bitmap) : bitmap_(std::move(bitmap)) {}
    int width() const override { return static_cast<int>(bitmap_->GetWidth()); }
    int height() const override { return static_cast<int>(bitmap_->GetHeight()); }
    Gdiplus::Bitmap& bitmap() const { return *bitmap_; }

private:
    std::unique_ptr<Gdiplus::Bitmap> bitmap_;
};

// Null when the file cannot be read or decoded.
std::shared_ptr<Image> loadGdiplusImage(const std::wstring& path);

// Sets the drawing qualities every frame uses (antialiased shapes and text).
void prepareGraphics(Gdiplus::Graphics& graphics);

}  // namespace veltrin
