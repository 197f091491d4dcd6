#pragma once

#include "gdiplus_session.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/canvas.h"

namespace veltrin {

// Measures single lines of text for the layouts and for their hit testing, which may come
// after the text system that made them is reloaded.
class GdiplusTextMeasurer {
public:
    GdiplusTextMeasurer();
    double width(const std::wstring& text, const Gdiplus::Font& font) const;

private:
    std::unique_ptr<Gdiplus::Bitmap> surface_;
    std::unique_ptr<Gdiplus::Graphics> graphics_;
    std::unique_ptr<Gdiplus::StringFormat> format_;
};

// One paragraph broken into lines by the engine itself, so that line height, wrapping and
// alignment match the other backends; GDI+ only measures and draws single lines.
class GdiplusTextLayout : public TextLayout {
public:
    struct Line {
        std::wstring text;
        double x = 0;  // start within the layout box
        double width = 0;
    };
    Size size() const override { return size_; }
    int lineCount() const override { return static_cast<int>(lines_.size()); }
    // Each caret position of the first line is measured as the width of the text before it;
    // right-to-left runs are not reordered here.
    double caretX(std::size_t index) const override;
    std::size_t indexAtX(double x) const override;
    std::vector<Span> rangeSpans(std::size_t start, std::size_t end) const override;

    std::vector<Line> lines_;
    std::shared_ptr<Gdiplus::Font> font_;
    double lineHeight_ = 0;
    double baselineShift_ = 0;  // from the top of a line box to the top of GDI+'s cell
    Size size_;
    std::string firstLineUtf8_;
    std::shared_ptr<const GdiplusTextMeasurer> measurer_;
};

// Text with the engine's own fonts only, loaded privately from its assets directory, so text
// looks the same whatever fonts the machine has.
class GdiplusTextSystem : public TextSystem {
public:
    explicit GdiplusTextSystem(std::wstring fontsDirectory);
    ~GdiplusTextSystem() override;
    std::unique_ptr<TextLayout> layout(const std::string& utf8, const TextStyle& style, double maxWidth,
                                       TextAlign align) override;
    // Loads the directory's font files again.
    void reload();
    int loadedFontFiles() const { return fontFiles_; }

private:
    std::shared_ptr<Gdiplus::Font> fontFor(const TextStyle& style);
    double measure(const std::wstring& text, const Gdiplus::Font& font) const;

    std::wstring directory_;
    std::unique_ptr<Gdiplus::PrivateFontCollection> fonts_;
    std::shared_ptr<const GdiplusTextMeasurer> measurer_;
    int fontFiles_ = 0;
};

// The typographic format (no padding around the text, trailing spaces measured) every text
// operation uses.
std::unique_ptr<Gdiplus::StringFormat> makeTextFormat();

}  // namespace veltrin
