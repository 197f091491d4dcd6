#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/geometry.h"

namespace veltrin {

enum class TextAlign { start, center, end };

struct TextStyle {
    std::string family = "Roboto";
    double size = 14;
    int weight = 400;  // 100..900
    Color color{0xFF000000};
    double lineHeight = 0;  // 0: the font's own
    double letterSpacing = 0;
};

// A shaped paragraph, ready to paint. Made by the backend's TextSystem.
class TextLayout {
public:
    virtual ~TextLayout() = default;
    virtual Size size() const = 0;
    virtual int lineCount() const = 0;

    // Hit testing of the first line, in the layout's own box, with positions as byte offsets
    // of the UTF-8 text (what an editable line needs). Right-to-left runs are laid out as
    // they show, so offsets further on may lie further left.
    // Where the caret before an offset stands.
    virtual double caretX(std::size_t index) const = 0;
    // The caret position nearest to an x: before or after the character under it, whichever
    // edge is nearer.
    virtual std::size_t indexAtX(double x) const = 0;
    // The horizontal spans [from, to) that the text between two offsets covers, left to right
    // (more than one where the range crosses a change of direction).
    struct Span {
        double from = 0, to = 0;
    };
    virtual std::vector<Span> rangeSpans(std::size_t start, std::size_t end) const = 0;
};

class TextSystem {
public:
    virtual ~TextSystem() = default;
    // maxWidth = kInfinity: one line per paragraph, no wrapping.
    virtual std::unique_ptr<TextLayout> layout(const std::string& utf8, const TextStyle& style, double maxWidth,
                                               TextAlign align) = 0;
};

class Image {
public:
    virtual ~Image() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
};

// What widgets paint with. Coordinates are logical pixels; the backend scales.
class Canvas {
public:
    virtual ~Canvas() = default;
    virtual void save() = 0;
    virtual void restore() = 0;
    virtual void translate(Offset by) = 0;
    virtual void clipRect(const Rect& rect) = 0;
    virtual void fillRect(const Rect& rect, Color color) = 0;
    virtual void fillRoundedRect(const Rect& rect, double radius, Color color) = 0;
    virtual void fillCircle(Offset center, double radius, Color color) = 0;
    // Angles in radians, clockwise from 3 o'clock; butt caps.
    virtual void strokeArc(Offset center, double radius, double startAngle, double sweepAngle, double strokeWidth,
                           Color color) = 0;
    virtual void drawText(const TextLayout& layout, Offset topLeft, Color color) = 0;
    virtual void drawImage(const Image& image, const Rect& destination) = 0;
};

}  // namespace veltrin
