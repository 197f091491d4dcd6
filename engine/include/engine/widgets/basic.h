#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/event_loop.h"
#include "engine/widgets/framework.h"

namespace veltrin {

struct EdgeInsets {
    double left = 0, top = 0, right = 0, bottom = 0;
    static EdgeInsets all(double v) { return {v, v, v, v}; }
    static EdgeInsets symmetric(double horizontal, double vertical) {
        return {horizontal, vertical, horizontal, vertical};
    }
};

// A box of fixed width and/or height (negative: unconstrained along that axis).
class SizedBox : public RenderWidget {
public:
    SizedBox(double width, double height, WidgetRef child = nullptr)
        : width(width), height(height), child(std::move(child)) {}
    double width, height;
    WidgetRef child;
    std::vector<WidgetRef> children() const override;
    Size layout(RenderElement& self, const BoxConstraints& constraints) const override;
};

class Padding : public RenderWidget {
public:
    Padding(EdgeInsets padding, WidgetRef child) : padding(padding), child(std::move(child)) {}
    EdgeInsets padding;
    WidgetRef child;
    std::vector<WidgetRef> children() const override { return {child}; }
    Size layout(RenderElement& self, const BoxConstraints& constraints) const override;
};

// Centres its child, taking all the space it is allowed.
class Center : public RenderWidget {
public:
    explicit Center(WidgetRef child) : child(std::move(child)) {}
    WidgetRef child;
    std::vector<WidgetRef> children() const override { return {child}; }
    Size layout(RenderElement& self, const BoxConstraints& constraints) const override;
};

// Narrows the constraints: at most maxWidth wide.
class ConstrainedBox : public RenderWidget {
public:
    ConstrainedBox(double maxWidth, WidgetRef child) : maxWidth(maxWidth), child(std::move(child)) {}
    double maxWidth;
    WidgetRef child;
    std::vector<WidgetRef> children() const override { return {child}; }
    Size layout(RenderElement& self, const BoxConstraints& constraints) const override;
};

// Fills its box with a colour (optionally rounded) under its child.
class ColoredBox : public RenderWidget {
public:
    ColoredBox(Color color, WidgetRef child, double radius = 0)
        : color(color), radius(radius), child(std::move(child)) {}
    Color color;
    double radius;
    WidgetRef child;
    std::vector<WidgetRef> children() const override;
    Size layout(RenderElement& self, const BoxConstraints& constraints) const override;
    void paint(RenderElement& self, PaintContext& context, Offset origin) const override;
};

enum class Axis { horizontal, vertical };
enum class MainAxisAlignment { start, center, end, spaceBetween };
enum class CrossAxisAlignment { start, center, end, stretch };
enum class MainAxisSize { min, max };

// Takes a share of the free space along a row or column.
class Expanded : public RenderWidget {
public:
    explicit Expanded(WidgetRef child, int flex = 1) : flex(flex), child(std::move(child)) {}
    int flex;
    WidgetRef child;
    std::vector<WidgetRef> children() const override;
    Size layout(RenderElement& self, const BoxConstraints& constraints) const override;
};

// Lays its children out one after the other along an axis.
class Flex : public RenderWidget {
public:
    Flex(Axis axis, std::vector<WidgetRef> items) : axis(axis), items(std::move(items)) {}
    Axis axis;
    std::vector<WidgetRef> items;
    MainAxisAlignment mainAxisAlignment = MainAxisAlignment::start;
    CrossAxisAlignment crossAxisAlignment = CrossAxisAlignment::center;
    MainAxisSize mainAxisSize = MainAxisSize::max;
    std::vector<WidgetRef> children() const override { return items; }
    Size layout(RenderElement& self, const BoxConstraints& constraints) const override;
};

// Children on top of each other; each is laid out loosely and aligned by its alignment
// (x and y from 0 = start to 1 = end).
class Stack : public RenderWidget {
public:
    struct Item {
        WidgetRef widget;
        double alignX = 0, alignY = 0;
        bool fill = false;  // tight to the stack's size
    };
    explicit Stack(std::vector<Item> items, int sizedBy = -1) : items(std::move(items)), sizedBy(sizedBy) {}
    std::vector<Item> items;
    // -1: take the largest size allowed; otherwise the size of that item, laid out loosely.
    int sizedBy;
    std::vector<WidgetRef> children() const override;
    Size layout(RenderElement& self, const BoxConstraints& constraints) const override;
};

class Text : public RenderWidget {
public:
    Text(std::string text, TextStyle style, TextAlign align = TextAlign::start, bool softWrap = true)
        : text(std::move(text)), style(std::move(style)), align(align), softWrap(softWrap) {}
    std::string text;
    TextStyle style;
    TextAlign align;
    bool softWrap;
    Size layout(RenderElement& self, const BoxConstraints& constraints) const override;
    void paint(RenderElement& self, PaintContext& context, Offset origin) const override;
    std::optional<SemanticsProperties> semantics(const RenderElement& self) const override;
};

// A glyph of the Material Icons font in a square box.
class Icon : public RenderWidget {
public:
    Icon(char32_t codepoint, double size, Color color) : codepoint(codepoint), size(size), color(color) {}
    char32_t codepoint;
    double size;
    Color color;
    Size layout(RenderElement& self, const BoxConstraints& constraints) const override;
    void paint(RenderElement& self, PaintContext& context, Offset origin) const override;
};

namespace Icons {
inline constexpr char32_t arrow_back = 0xE5C4;
inline constexpr char32_t refresh = 0xE5D5;
inline constexpr char32_t open_in_browser = 0xE89D;
inline constexpr char32_t error_outline = 0xE001;
inline constexpr char32_t keyboard_arrow_up = 0xE316;
inline constexpr char32_t keyboard_arrow_down = 0xE313;
inline constexpr char32_t close = 0xE5CD;
}  // namespace Icons

// A picture from the application's assets at a fixed height; its width follows the picture's
// aspect ratio. Drawn as it is, untinted. With a description it is an image to assistive
// technology; without one it is decoration and left out.
class AssetImage : public RenderWidget {
public:
    AssetImage(std::string assetPath, double height, std::string description = {})
        : assetPath(std::move(assetPath)), height(height), description(std::move(description)) {}
    std::string assetPath;
    double height;
    std::string description;
    Size layout(RenderElement& self, const BoxConstraints& constraints) const override;
    void paint(RenderElement& self, PaintContext& context, Offset origin) const override;
    std::optional<SemanticsProperties> semantics(const RenderElement& self) const override;
};

// Free-form painting into the box it is given.
class CustomPaint : public RenderWidget {
public:
    using Painter = std::function<void(Canvas&, const Rect&, Milliseconds frameTime)>;
    CustomPaint(Size preferred, Painter painter, bool animated = false)
        : preferred(preferred), painter(std::move(painter)), animated(animated) {}
    Size preferred;  // negative: take the largest allowed along that axis
    Painter painter;
    bool animated;
    Size layout(RenderElement& self, const BoxConstraints& constraints) const override;
    void paint(RenderElement& self, PaintContext& context, Offset origin) const override;
    bool animates() const override { return animated; }
};

// Reserves its whole box for a native child view (the web view); the backend keeps that
// child fitted to the box.
class PlatformView : public RenderWidget {
public:
    explicit PlatformView(int viewId) : viewId(viewId) {}
    int viewId;
    Size layout(RenderElement& self, const BoxConstraints& constraints) const override;
    void paint(RenderElement& self, PaintContext& context, Offset origin) const override;
    std::optional<SemanticsProperties> semantics(const RenderElement& self) const override;
    std::optional<int> platformViewId() const override { return viewId; }
    // Tab moves the keyboard focus into the native child and, past its ends, back out.
    bool focusable() const override { return true; }
};

// Says what its child is to assistive technology (a heading, a progress indicator, a button).
class Semantics : public RenderWidget {
public:
    Semantics(SemanticsProperties properties, WidgetRef child)
        : properties(std::move(properties)), child(std::move(child)) {}
    SemanticsProperties properties;
    WidgetRef child;
    std::vector<WidgetRef> children() const override { return {child}; }
    Size layout(RenderElement& self, const BoxConstraints& constraints) const override;
    std::optional<SemanticsProperties> semantics(const RenderElement&) const override { return properties; }
};

// Placeholder colour of a platform view where no native child can be shown (off-screen).
inline constexpr Color kPlatformViewPlaceholder{0xFFE9EEF2};

// Short-hands that read like the layout they describe.
template <typename W, typename... A>
WidgetRef make(A&&... args) {
    return std::make_shared<W>(std::forward<A>(args)...);
}
WidgetRef gap(double width, double height);
WidgetRef spacer();
WidgetRef row(std::vector<WidgetRef> items, CrossAxisAlignment cross = CrossAxisAlignment::center,
              MainAxisSize size = MainAxisSize::max);
WidgetRef column(std::vector<WidgetRef> items, MainAxisSize size = MainAxisSize::max,
                 CrossAxisAlignment cross = CrossAxisAlignment::center);

}  // namespace veltrin
