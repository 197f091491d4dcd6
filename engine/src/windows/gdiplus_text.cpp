/*
 * Measures and lays out text with GDI+. GdiplusTextSystem picks a font from its private
 * collection, breaks the text into lines by measuring candidates, and hands the result the font
 * and the shared measurer. The layout uses both later to turn byte offsets into caret positions
 * and back. Caret work covers only the first line of the text, as is enough for a single-line
 * field.
 */
#include "gdiplus_text.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/widgets/text_editing.h"
#include "engine/windows/handles.h"
#include "engine/windows/text.h"

namespace veltrin {

// GenericTypographic() returns an object shared by the whole process, so a clone is changed
// instead. Wrapping is turned off because layout() breaks the lines itself.
std::unique_ptr<Gdiplus::StringFormat> makeTextFormat() {
    std::unique_ptr<Gdiplus::StringFormat> format(Gdiplus::StringFormat::GenericTypographic()->Clone());
    format->SetFormatFlags(format->GetFormatFlags() | Gdiplus::StringFormatFlagsNoWrap |
                           Gdiplus::StringFormatFlagsNoClip);
    return format;
}

// Measuring needs a graphics object, and a 1 by 1 bitmap provides one without a window. The
// rendering hint influences widths, so it has to match the antialiased text that is drawn.
GdiplusTextMeasurer::GdiplusTextMeasurer()
    : surface_(std::make_unique<Gdiplus::Bitmap>(1, 1, PixelFormat32bppPARGB)), format_(makeTextFormat()) {
    graphics_ = std::make_unique<Gdiplus::Graphics>(surface_.get());
    graphics_->SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    graphics_->SetPageUnit(Gdiplus::UnitPixel);
}

double GdiplusTextMeasurer::width(const std::wstring& text, const Gdiplus::Font& font) const {
    if (text.empty()) return 0;
    Gdiplus::RectF box;
    graphics_->MeasureString(text.c_str(), static_cast<INT>(text.size()), &font, Gdiplus::PointF(0, 0), format_.get(),
                             &box);
    return box.Width;
}

// Measures the text before the index and adds the line's own shift: a line at x 20 with 15 pixels
// of text before the index gives 35. The offset counts UTF-8 bytes, so the prefix is cut before it
// is widened.
double GdiplusTextLayout::caretX(std::size_t index) const {
    if (!font_ || lines_.empty() || !measurer_) return 0;
    index = text_boundaries::snap(firstLineUtf8_, index);
    return lines_[0].x + measurer_->width(win32::widen(firstLineUtf8_.substr(0, index)), *font_);
}

std::size_t GdiplusTextLayout::indexAtX(double x) const {
    const std::string& text = firstLineUtf8_;
    std::size_t best = 0;
    double bestDistance = std::abs(x - caretX(0));
    for (std::size_t i = 0; i < text.size();) {
        i = text_boundaries::nextCharacter(text, i);
        double distance = std::abs(x - caretX(i));
        // A tie keeps the earlier position. With carets at 0, 10 and 20, an x of 14 or 15 gives
        // the second one and 16 the third. Each step measures a whole prefix, so long lines cost
        // more than their length suggests.
        if (distance < bestDistance) best = i, bestDistance = distance;
    }
    return best;
}

std::vector<TextLayout::Span> GdiplusTextLayout::rangeSpans(std::size_t start, std::size_t end) const {
    if (start >= end) return {};
    double a = caretX(start), b = caretX(end);
    // One span is enough, since both ends lie on the first line.
    return {{std::min(a, b), std::max(a, b)}};
}

GdiplusTextSystem::GdiplusTextSystem(std::wstring fontsDirectory)
    : directory_(std::move(fontsDirectory)), measurer_(std::make_shared<GdiplusTextMeasurer>()) {
    reload();
}

GdiplusTextSystem::~GdiplusTextSystem() = default;

void GdiplusTextSystem::reload() {
    auto fonts = std::make_unique<Gdiplus::PrivateFontCollection>();
    int count = 0;
    std::error_code ec;
    // With the error code, a directory that cannot be opened gives an empty loop, and so no fonts,
    // instead of an exception.
    for (auto& entry : std::filesystem::directory_iterator(std::filesystem::path(directory_), ec)) {
        auto ext = entry.path().extension().wstring();
        if (ext != L".ttf" && ext != L".otf") continue;
        if (fonts->AddFontFile(entry.path().c_str()) == Gdiplus::Ok) ++count;
    }
    // The old collection stays in use until the new one has been filled.
    fonts_ = std::move(fonts);
    fontFiles_ = count;
}

std::shared_ptr<Gdiplus::Font> GdiplusTextSystem::fontFor(const TextStyle& style) {
    // GDI+ names a family's heavier and lighter faces as families of their own (the font
    // files' legacy names), with Bold as the one style it synthesises from them.
    const std::wstring family = win32::widen(style.family);
    struct Candidate {
        std::wstring name;
        int style;
    };
    // Tried in order, ending with the plain family. Weight 900 tries Black, then Bold, then
    // regular; 700 tries Bold, then regular; 500 tries Medium, then regular; 400 tries only
    // regular.
    std::vector<Candidate> candidates;
    if (style.weight >= 850) candidates.push_back({family + L" Black", Gdiplus::FontStyleRegular});
    if (style.weight >= 650) candidates.push_back({family, Gdiplus::FontStyleBold});
    if (style.weight >= 450 && style.weight < 650)
        candidates.push_back({family + L" Medium", Gdiplus::FontStyleRegular});
    candidates.push_back({family, Gdiplus::FontStyleRegular});
    for (auto& c : candidates) {
        Gdiplus::FontFamily f(c.name.c_str(), fonts_.get());
        if (f.GetLastStatus() != Gdiplus::Ok || !f.IsStyleAvailable(c.style)) continue;
        auto font =
            std::make_shared<Gdiplus::Font>(&f, static_cast<Gdiplus::REAL>(style.size), c.style, Gdiplus::UnitPixel);
        if (font->GetLastStatus() == Gdiplus::Ok) return font;
    }
    // An unknown family: the first one the engine has.
    int found = 0;
    Gdiplus::FontFamily first;
    if (fonts_->GetFamilyCount() > 0 && fonts_->GetFamilies(1, &first, &found) == Gdiplus::Ok && found == 1)
        return std::make_shared<Gdiplus::Font>(&first, static_cast<Gdiplus::REAL>(style.size),
                                               Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
    // With no usable font at all, layout() returns a result without lines and caretX() answers 0.
    return nullptr;
}

double GdiplusTextSystem::measure(const std::wstring& text, const Gdiplus::Font& font) const {
    return measurer_->width(text, font);
}

std::unique_ptr<TextLayout> GdiplusTextSystem::layout(const std::string& utf8, const TextStyle& style, double maxWidth,
                                                      TextAlign align) {
    auto result = std::make_unique<GdiplusTextLayout>();
    result->measurer_ = measurer_;
    // find() gives npos when there is no line break, and min() turns that into the whole length.
    result->firstLineUtf8_ = utf8.substr(0, std::min(utf8.find('\n'), utf8.size()));
    result->font_ = fontFor(style);
    if (!result->font_) return result;
    auto& font = *result->font_;

    Gdiplus::FontFamily family;
    font.GetFamily(&family);
    const int fontStyle = font.GetStyle();
    const double em = family.GetEmHeight(fontStyle);
    // Font metrics come in design units, so they are scaled by size over em: a spacing of 2400
    // with an em of 2048 at size 16 is 18.75 pixels. A style line height of 24 then leaves 5.25,
    // half of which becomes the baseline shift.
    const double cell = em > 0 ? family.GetLineSpacing(fontStyle) * style.size / em : style.size * 1.2;
    result->lineHeight_ = style.lineHeight > 0 ? style.lineHeight : cell;
    result->baselineShift_ = (result->lineHeight_ - cell) / 2;

    // An infinite, zero or negative width means no wrapping; only line breaks in the text count.
    const bool wrap = maxWidth < kInfinity && maxWidth > 0;
    std::wstring text = win32::widen(utf8);
    std::vector<std::wstring> lines;
    std::size_t start = 0;
    // The <= lets empty text produce one empty line and "a\n" two, so a trailing line break adds
    // height.
    while (start <= text.size()) {
        std::size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring paragraph = text.substr(start, end - start);
        if (!wrap || measure(paragraph, font) <= maxWidth) {
            lines.push_back(paragraph);
        } else {
            // Greedy breaking at spaces; a word wider than the line is broken between characters.
            std::wstring line;
            std::size_t i = 0;
            while (i < paragraph.size()) {
                std::size_t wordEnd = paragraph.find(L' ', i);
                if (wordEnd == std::wstring::npos) wordEnd = paragraph.size();
                std::wstring word = paragraph.substr(i, wordEnd - i);
                std::wstring candidate = line.empty() ? word : line + L" " + word;
                if (measure(candidate, font) <= maxWidth) {
                    line = candidate;
                } else {
                    if (!line.empty()) lines.push_back(line);
                    line.clear();
                    // Suppose each letter is 10 wide and the limit is 40. "ab cdefghijk" gives
                    // "ab", then "cdef" and "ghij", and "k" stays behind to start the next line. A
                    // piece has a length of at least 1 even if it is too wide, so the loop always
                    // ends.
                    while (measure(word, font) > maxWidth && word.size() > 1) {
                        std::size_t fit = 1;
                        while (fit < word.size() && measure(word.substr(0, fit + 1), font) <= maxWidth) ++fit;
                        lines.push_back(word.substr(0, fit));
                        word.erase(0, fit);
                    }
                    line = word;
                }
                i = wordEnd + 1;
            }
            // The last line is still open when the words run out.
            lines.push_back(line);
        }
        start = end + 1;
    }

    double widest = 0;
    for (auto& l : lines) {
        double w = measure(l, font);
        widest = std::max(widest, w);
        result->lines_.push_back({l, 0, w});
    }
    // Lines are aligned within the widest line, not within maxWidth. With widths of 80 and 50, the
    // shorter line starts at 15 when centred and at 30 when aligned to the end; a single line
    // stays at 0.
    const double boxWidth = widest;
    for (auto& l : result->lines_) {
        if (align == TextAlign::center)
            l.x = (boxWidth - l.width) / 2;
        else if (align == TextAlign::end)
            l.x = boxWidth - l.width;
    }
    // The width is rounded up so that a fraction of a pixel is not cut off.
    result->size_ = {std::ceil(widest), result->lineHeight_ * static_cast<double>(result->lines_.size())};
    return result;
}

}  // namespace veltrin
