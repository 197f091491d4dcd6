#pragma once

#include <pango/pangocairo.h>

#include <string>

#include "engine/canvas.h"
#include "engine/linux/glib_ptr.h"

namespace veltrin {

class PangoTextLayout : public TextLayout {
public:
    PangoTextLayout(GObjectPtr<PangoLayout> layout);
    Size size() const override { return size_; }
    int lineCount() const override;
    double caretX(std::size_t index) const override;
    std::size_t indexAtX(double x) const override;
    std::vector<Span> rangeSpans(std::size_t start, std::size_t end) const override;
    PangoLayout* layout() const { return layout_.get(); }
    // Where the painted box starts inside pango's own layout box.
    Offset inkOrigin() const { return origin_; }

private:
    GObjectPtr<PangoLayout> layout_;
    Size size_;
    Offset origin_;
};

// Text shaping with the engine's own fonts only (loaded from its assets directory), so text
// looks the same whatever fonts the machine has.
class PangoTextSystem : public TextSystem {
public:
    explicit PangoTextSystem(const std::string& fontsDirectory);
    std::unique_ptr<TextLayout> layout(const std::string& utf8, const TextStyle& style, double maxWidth,
                                       TextAlign align) override;
    // Picks up font files added to the directory since.
    void reload();
    int loadedFontFiles() const { return fontFiles_; }

private:
    std::string directory_;
    GObjectPtr<PangoFontMap> fontMap_;
    GObjectPtr<PangoContext> context_;
    int fontFiles_ = 0;
};

}  // namespace veltrin
