/*
 * Draws the engine's canvas operations with GDI+, taking logical coordinates and leaving the
 * scaling to the transform set in the constructor. Brushes, pens and paths are made for each call,
 * and the state that lasts between calls is the graphics object's transform and clip, which save()
 * and restore() stack. Texts and images are cast down without a check, so they must come from the
 * GDI+ text system and loadGdiplusImage().
 */
#include "gdiplus_canvas.h"

#include <algorithm>
#include <cmath>

#include "gdiplus_text.h"

namespace veltrin {

namespace {
Gdiplus::Color toGdiplus(Color c) { return Gdiplus::Color(static_cast<Gdiplus::ARGB>(c.argb)); }
Gdiplus::RectF toGdiplus(const Rect& r) {
    return Gdiplus::RectF(static_cast<Gdiplus::REAL>(r.x), static_cast<Gdiplus::REAL>(r.y),
                          static_cast<Gdiplus::REAL>(r.width), static_cast<Gdiplus::REAL>(r.height));
}
Gdiplus::REAL f(double v) { return static_cast<Gdiplus::REAL>(v); }
// GDI+ takes angles in degrees: half of pi becomes 90.
Gdiplus::REAL degrees(double radians) { return static_cast<Gdiplus::REAL>(radians * 180.0 / M_PI); }
}  // namespace

void prepareGraphics(Gdiplus::Graphics& g) {
    g.SetPageUnit(Gdiplus::UnitPixel);
    g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    // Shifts sampling by half a pixel, so that edges at whole coordinates fall between pixels and
    // stay sharp under antialiasing.
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    g.SetCompositingQuality(Gdiplus::CompositingQualityHighQuality);
}

GdiplusCanvas::GdiplusCanvas(Gdiplus::Graphics& graphics, double scale) : g_(graphics), format_(makeTextFormat()) {
    // The scale goes onto the caller's graphics object and is not undone here; a second canvas on
    // the same object would scale again unless the transform is reset.
    g_.ScaleTransform(f(scale), f(scale));
}

void GdiplusCanvas::save() { saved_.push_back(g_.Save()); }

void GdiplusCanvas::restore() {
    // A restore without a matching save is ignored.
    if (saved_.empty()) return;
    g_.Restore(saved_.back());
    saved_.pop_back();
}

void GdiplusCanvas::translate(Offset by) { g_.TranslateTransform(f(by.x), f(by.y)); }

// The clip can only shrink; a restore() to an earlier state is what widens it again.
void GdiplusCanvas::clipRect(const Rect& rect) { g_.IntersectClip(toGdiplus(rect)); }

void GdiplusCanvas::fillRect(const Rect& rect, Color color) {
    Gdiplus::SolidBrush brush(toGdiplus(color));
    g_.FillRectangle(&brush, toGdiplus(rect));
}

void GdiplusCanvas::fillRoundedRect(const Rect& r, double radius, Color color) {
    // Limited to half of the shorter side, or the corner arcs would overlap. A 100 by 20 box with
    // radius 15 gets radius 10 and so has round ends.
    radius = std::min({radius, r.width / 2, r.height / 2});
    if (radius <= 0) return fillRect(r, color);
    const double d = radius * 2;
    Gdiplus::GraphicsPath path;
    // The arcs run clockwise from the top right corner, and GDI+ joins the end of one to the start
    // of the next with a straight line. Changing their order would cross the outline.
    path.AddArc(f(r.right() - d), f(r.top()), f(d), f(d), 270, 90);
    path.AddArc(f(r.right() - d), f(r.bottom() - d), f(d), f(d), 0, 90);
    path.AddArc(f(r.left()), f(r.bottom() - d), f(d), f(d), 90, 90);
    path.AddArc(f(r.left()), f(r.top()), f(d), f(d), 180, 90);
    path.CloseFigure();
    Gdiplus::SolidBrush brush(toGdiplus(color));
    g_.FillPath(&brush, &path);
}

void GdiplusCanvas::fillCircle(Offset c, double radius, Color color) {
    Gdiplus::SolidBrush brush(toGdiplus(color));
    g_.FillEllipse(&brush, f(c.x - radius), f(c.y - radius), f(radius * 2), f(radius * 2));
}

// Angles are in radians, and the stroke is centred on the radius, so half of the width lies
// outside it.
void GdiplusCanvas::strokeArc(Offset c, double radius, double start, double sweep, double width, Color color) {
    if (radius <= 0 || sweep == 0) return;
    Gdiplus::Pen pen(toGdiplus(color), f(width));
    pen.SetLineCap(Gdiplus::LineCapFlat, Gdiplus::LineCapFlat, Gdiplus::DashCapFlat);
    // A full turn drawn as one arc loses its last segment in some GDI+ versions.
    if (std::abs(sweep) >= 2 * M_PI) {
        g_.DrawEllipse(&pen, f(c.x - radius), f(c.y - radius), f(radius * 2), f(radius * 2));
        return;
    }
    g_.DrawArc(&pen, f(c.x - radius), f(c.y - radius), f(radius * 2), f(radius * 2), degrees(start), degrees(sweep));
}

void GdiplusCanvas::drawText(const TextLayout& layout, Offset topLeft, Color color) {
    auto& l = static_cast<const GdiplusTextLayout&>(layout);
    // A layout made without a usable font has nothing to draw.
    if (!l.font_) return;
    Gdiplus::SolidBrush brush(toGdiplus(color));
    // GDI+ places text by the top of its cell, so the shift centres the cell in the line height;
    // it is negative when the lines are set tighter than the font's own spacing.
    double y = topLeft.y + l.baselineShift_;
    for (auto& line : l.lines_) {
        if (!line.text.empty())
            g_.DrawString(line.text.c_str(), static_cast<INT>(line.text.size()), l.font_.get(),
                          Gdiplus::PointF(f(topLeft.x + line.x), f(y)), format_.get(), &brush);
        // Empty lines are not drawn but still take their height.
        y += l.lineHeight_;
    }
}

void GdiplusCanvas::drawImage(const Image& image, const Rect& d) {
    auto& img = static_cast<const GdiplusImage&>(image);
    if (img.width() <= 0 || img.height() <= 0) return;
    g_.DrawImage(&img.bitmap(), toGdiplus(d));
}

std::shared_ptr<Image> loadGdiplusImage(const std::wstring& path) {
    // Decoded into a bitmap of its own, so the file is not kept open and locked.
    Gdiplus::Bitmap file(path.c_str());
    // A missing or undecodable file shows up in the status, as the constructor cannot return an
    // error.
    if (file.GetLastStatus() != Gdiplus::Ok || file.GetWidth() == 0) return nullptr;
    auto copy = std::make_unique<Gdiplus::Bitmap>(static_cast<INT>(file.GetWidth()), static_cast<INT>(file.GetHeight()),
                                                  PixelFormat32bppPARGB);
    {
        // The inner block ends the graphics object before the bitmap it draws on is handed over.
        Gdiplus::Graphics g(copy.get());
        // Source copy writes the pixels with their alpha instead of blending them with the empty
        // bitmap.
        g.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
        // The size is given explicitly, since GDI+ would otherwise scale by the resolution stored
        // in the image.
        g.DrawImage(&file, 0, 0, static_cast<INT>(file.GetWidth()), static_cast<INT>(file.GetHeight()));
    }
    return std::make_shared<GdiplusImage>(std::move(copy));
}

}  // namespace veltrin
