/*
 * Turns canvas calls into cairo drawing on a context it borrows, scaled once in the constructor so
 * that callers give logical coordinates. Each draw call sets its own colour or image source, so
 * none depends on what the last one left. Translations and clips, which can only narrow, last
 * until the matching restore.
 */
#include "cairo/cairo_canvas.h"

#include <cmath>

#include "cairo/pango_text.h"

namespace veltrin {

CairoCanvas::CairoCanvas(cairo_t* cr, double scale) : cr_(cr) { cairo_scale(cr_, scale, scale); }

void CairoCanvas::save() { cairo_save(cr_); }
void CairoCanvas::restore() { cairo_restore(cr_); }
void CairoCanvas::translate(Offset by) { cairo_translate(cr_, by.x, by.y); }

void CairoCanvas::clipRect(const Rect& r) {
    cairo_rectangle(cr_, r.x, r.y, r.width, r.height);
    cairo_clip(cr_);
}

void CairoCanvas::setColor(Color c) { cairo_set_source_rgba(cr_, c.r(), c.g(), c.b(), c.a()); }

void CairoCanvas::fillRect(const Rect& r, Color color) {
    setColor(color);
    cairo_rectangle(cr_, r.x, r.y, r.width, r.height);
    cairo_fill(cr_);
}

void CairoCanvas::fillRoundedRect(const Rect& r, double radius, Color color) {
    // A radius over half the shorter side would make the corner arcs overlap: a 100 by 20 box
    // asked for 50 gets 10.
    radius = std::min({radius, r.width / 2, r.height / 2});
    setColor(color);
    // Without a new sub-path, cairo would join a left-over current point to the first arc with a
    // line.
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, r.right() - radius, r.top() + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr_, r.right() - radius, r.bottom() - radius, radius, 0, M_PI / 2);
    cairo_arc(cr_, r.left() + radius, r.bottom() - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr_, r.left() + radius, r.top() + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr_);
    cairo_fill(cr_);
}

void CairoCanvas::fillCircle(Offset c, double radius, Color color) {
    setColor(color);
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, c.x, c.y, radius, 0, 2 * M_PI);
    cairo_fill(cr_);
}

void CairoCanvas::strokeArc(Offset c, double radius, double start, double sweep, double width, Color color) {
    setColor(color);
    cairo_set_line_width(cr_, width);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, c.x, c.y, radius, start, start + sweep);
    cairo_stroke(cr_);
}

void CairoCanvas::drawText(const TextLayout& layout, Offset topLeft, Color color) {
    auto& pl = static_cast<const PangoTextLayout&>(layout);
    cairo_save(cr_);
    setColor(color);
    // Pango offsets a centred line inside its layout width: text 60 wide in 200 starts at x 70, so
    // the layout is drawn 70 further left to put the text itself at topLeft.
    cairo_move_to(cr_, topLeft.x - pl.inkOrigin().x, topLeft.y - pl.inkOrigin().y);
    pango_cairo_show_layout(cr_, pl.layout());
    cairo_restore(cr_);
}

void CairoCanvas::drawImage(const Image& image, const Rect& d) {
    auto& img = static_cast<const CairoImage&>(image);
    // An empty image would make the scale below divide by zero.
    if (img.width() <= 0 || img.height() <= 0) return;
    cairo_save(cr_);
    cairo_translate(cr_, d.x, d.y);
    cairo_scale(cr_, d.width / img.width(), d.height / img.height());
    cairo_set_source_surface(cr_, img.surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_GOOD);
    cairo_paint(cr_);
    cairo_restore(cr_);
}

std::shared_ptr<Image> loadPngImage(const std::string& path) {
    CairoSurfacePtr surface(cairo_image_surface_create_from_png(path.c_str()));
    // Cairo reports a missing or broken file through the surface's status, not with a null
    // pointer.
    if (!surface || cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    return std::make_shared<CairoImage>(std::move(surface));
}

}  // namespace veltrin
