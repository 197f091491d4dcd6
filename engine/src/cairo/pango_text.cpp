/*
 * Shapes text with pango and measures the result: its size, caret positions, the byte index under
 * an x position and the spans a range covers. PangoTextSystem builds a font map from one folder
 * and a context on top of it; its layout() configures a PangoLayout completely, then hands it to a
 * PangoTextLayout, which measures it once. Indices are byte offsets into the UTF-8 text. The x
 * values count pixels from the left of the text's logical box, not from pango's layout box.
 */
#include "cairo/pango_text.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace veltrin {

// The logical box need not start at pango's zero: text 80 wide, centred in a width of 200, starts
// at x = 60. That start is kept in origin_, so size_ is 80 and the x values below begin at 0.
PangoTextLayout::PangoTextLayout(GObjectPtr<PangoLayout> layout) : layout_(std::move(layout)) {
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout_.get(), nullptr, &logical);
    size_ = {static_cast<double>(logical.width), static_cast<double>(logical.height)};
    origin_ = {static_cast<double>(logical.x), static_cast<double>(logical.y)};
}

int PangoTextLayout::lineCount() const { return pango_layout_get_line_count(layout_.get()); }

namespace {

// Pango counts 1024 units to a pixel, so 2560 gives 2.5.
constexpr double toPixels(int pangoUnits) { return static_cast<double>(pangoUnits) / PANGO_SCALE; }

}  // namespace

// An index past the end gives the caret after the last character. This is the strong cursor, the
// one for text of the layout's base direction.
double PangoTextLayout::caretX(std::size_t index) const {
    const int length = static_cast<int>(std::strlen(pango_layout_get_text(layout_.get())));
    PangoRectangle strong;
    pango_layout_get_cursor_pos(layout_.get(), std::min(static_cast<int>(index), length), &strong, nullptr);
    return toPixels(strong.x) - origin_.x;
}

std::size_t PangoTextLayout::indexAtX(double x) const {
    const char* text = pango_layout_get_text(layout_.get());
    int index = 0, trailing = 0;
    // Half the first baseline is a height inside the first line, so the hit test looks at that
    // line only.
    const int y = pango_layout_get_baseline(layout_.get()) / 2;
    pango_layout_xy_to_index(layout_.get(), static_cast<int>((x + origin_.x) * PANGO_SCALE), y, &index, &trailing);
    // Past the middle of a character: the position after it (trailing counts its code points).
    const char* p = text + index;
    // The check for the terminator keeps the walk inside the text.
    for (; trailing > 0 && *p; --trailing) p = g_utf8_next_char(p);
    return static_cast<std::size_t>(p - text);
}

// Covers the first line only. A single range can give several spans, because in mixed
// left-to-right and right-to-left text neighbouring bytes may be drawn apart.
std::vector<TextLayout::Span> PangoTextLayout::rangeSpans(std::size_t start, std::size_t end) const {
    std::vector<Span> spans;
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout_.get(), 0);
    if (!line || start >= end) return spans;
    int* ranges = nullptr;
    int count = 0;
    pango_layout_line_get_x_ranges(line, static_cast<int>(start), static_cast<int>(end), &ranges, &count);
    // Pango returns count pairs, start and end alternating, so pair i sits at 2i and 2i + 1.
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i)
        spans.push_back({toPixels(ranges[2 * i]) - origin_.x, toPixels(ranges[(2 * i) + 1]) - origin_.x});
    g_free(ranges);
    return spans;
}

PangoTextSystem::PangoTextSystem(const std::string& fontsDirectory) : directory_(fontsDirectory) { reload(); }

// Replaces the font map and the context as a pair. Layouts made earlier hold references to their
// old context and keep their old fonts until they are laid out anew.
void PangoTextSystem::reload() {
    FcConfig* config = FcConfigCreate();
    fontFiles_ = 0;
    std::error_code ec;
    // With the error code, a folder that cannot be opened yields no entries instead of an
    // exception, and fontFiles_ stays 0.
    for (auto& entry : std::filesystem::directory_iterator(directory_, ec)) {
        auto ext = entry.path().extension().string();
        // The comparison is case-sensitive: "a.ttf" is loaded, "a.TTF" is skipped.
        if (ext != ".ttf" && ext != ".otf") continue;
        if (FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(entry.path().c_str()))) ++fontFiles_;
    }
    FcConfigBuildFonts(config);
    fontMap_ = GObjectPtr<PangoFontMap>::adopt(pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT));
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fontMap_.get()), config);
    FcConfigDestroy(config);  // the font map holds its own reference
    context_ = GObjectPtr<PangoContext>::adopt(pango_font_map_create_context(fontMap_.get()));
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    // Without metric hinting, glyph advances are not rounded to whole pixels.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context_.get(), options);
    cairo_font_options_destroy(options);
    pango_cairo_context_set_resolution(context_.get(), 96);
}

std::unique_ptr<TextLayout> PangoTextSystem::layout(const std::string& utf8, const TextStyle& style, double maxWidth,
                                                    TextAlign align) {
    auto layout = GObjectPtr<PangoLayout>::adopt(pango_layout_new(context_.get()));
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, style.family.c_str());
    // An absolute size is in device units, not points, so a size of 16 means 16 pixels and the
    // context's resolution does not enter into it.
    pango_font_description_set_absolute_size(desc, style.size * PANGO_SCALE);
    pango_font_description_set_weight(desc, static_cast<PangoWeight>(style.weight));
    pango_layout_set_font_description(layout.get(), desc);
    pango_font_description_free(desc);

    // New attributes cover the whole text by default, so they can be set before the text is.
    PangoAttrList* attrs = pango_attr_list_new();
    if (style.letterSpacing != 0)
        pango_attr_list_insert(attrs,
                               pango_attr_letter_spacing_new(static_cast<int>(style.letterSpacing * PANGO_SCALE)));
    if (style.lineHeight > 0)
        pango_attr_list_insert(attrs,
                               pango_attr_line_height_new_absolute(static_cast<int>(style.lineHeight * PANGO_SCALE)));
    pango_layout_set_attributes(layout.get(), attrs);
    pango_attr_list_unref(attrs);

    // An infinite, zero or negative maxWidth leaves the width unset: lines then break only where
    // the text itself breaks them.
    if (maxWidth < kInfinity && maxWidth > 0) {
        pango_layout_set_width(layout.get(), static_cast<int>(maxWidth * PANGO_SCALE));
        // Breaks between words, and inside a word only when it does not fit on a line by itself.
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    }
    pango_layout_set_alignment(layout.get(), align == TextAlign::center ? PANGO_ALIGN_CENTER
                                             : align == TextAlign::end  ? PANGO_ALIGN_RIGHT
                                                                        : PANGO_ALIGN_LEFT);
    pango_layout_set_text(layout.get(), utf8.c_str(), static_cast<int>(utf8.size()));
    // The constructor measures at once and never again, so every setting and the text must be in
    // place by now.
    return std::make_unique<PangoTextLayout>(std::move(layout));
}

}  // namespace veltrin
