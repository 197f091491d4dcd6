/*
 * Lays out and paints the basic widgets: boxes, rows and columns, stacks, text, icons, images and
 * the wrappers that react to input. The methods are const; what they work out is kept in the
 * RenderElement passed as self, which holds the children, the size and a cache. A layout takes
 * constraints from its parent, lays out its children, sets their offsets relative to itself and
 * returns its own size. Text and icons are shaped during layout and painted from the cache it
 * leaves, so layout has to come before paint.
 */
#include "engine/widgets/basic.h"

#include <algorithm>
#include <cmath>

#include "engine/widgets/element_owner.h"
#include "engine/widgets/input.h"

namespace veltrin {

namespace {
// Gives null both when there are no children and when the first slot is empty, so callers need a
// single check.
Element* only(RenderElement& self) { return self.children().empty() ? nullptr : self.children()[0].get(); }

// The layout of the widgets that wrap one child and add nothing around it: the child takes the
// given constraints and sits at the origin, and the widget is as big as the child. Without a
// child the widget takes the size `empty` says.
template <typename EmptySize>
Size fitOnlyChild(RenderElement& self, const BoxConstraints& constraints, EmptySize empty) {
    if (auto* e = only(self)) {
        e->setOffset({});
        return e->layout(constraints);
    }
    return empty();
}
}  // namespace

std::vector<WidgetRef> SizedBox::children() const {
    if (child) return {child};
    return {};
}

// A negative width or height leaves that axis to the parent's constraints. A given one is clamped
// to them and then made tight, so the child has no choice: a width of 300 under a range of 0 to
// 200 becomes exactly 200.
Size SizedBox::layout(RenderElement& self, const BoxConstraints& c) const {
    BoxConstraints inner = c;
    if (width >= 0) inner.minWidth = inner.maxWidth = std::clamp(width, c.minWidth, c.maxWidth);
    if (height >= 0) inner.minHeight = inner.maxHeight = std::clamp(height, c.minHeight, c.maxHeight);
    return fitOnlyChild(self, inner, [&] {
        // Without a child, an axis that was not set asks for 0 and so ends at its minimum.
        return inner.constrain({width >= 0 ? width : 0, height >= 0 ? height : 0});
    });
}

Size Padding::layout(RenderElement& self, const BoxConstraints& c) const {
    auto inner = c.deflate(padding.left, padding.top, padding.right, padding.bottom);
    Size childSize;
    if (auto* e = only(self)) {
        childSize = e->layout(inner);
        e->setOffset({padding.left, padding.top});
    }
    // A child 100 wide with 16 of padding on either side asks for 132. Without a child the box is
    // the padding alone, within the constraints.
    return c.constrain(
        {childSize.width + padding.left + padding.right, childSize.height + padding.top + padding.bottom});
}

Size Center::layout(RenderElement& self, const BoxConstraints& c) const {
    Size childSize;
    auto* e = only(self);
    // The child is laid out loose: under tight constraints it would have to fill the box and there
    // would be nothing to centre.
    if (e) childSize = e->layout(c.loosen());
    // A bounded axis is filled and an unbounded one shrinks to the child. The offset has to wait
    // for this size: a child 50 wide in a box of 200 sits at 75.
    Size size = c.constrain(
        {c.hasBoundedWidth() ? c.maxWidth : childSize.width, c.hasBoundedHeight() ? c.maxHeight : childSize.height});
    if (e) e->setOffset({(size.width - childSize.width) / 2, (size.height - childSize.height) / 2});
    return size;
}

Size ConstrainedBox::layout(RenderElement& self, const BoxConstraints& c) const {
    BoxConstraints inner = c;
    // The cap never goes below the parent's minimum, which keeps the range valid. A maxWidth of
    // 400 under 0 to 1000 gives 400, but under 500 to 1000 it gives 500.
    inner.maxWidth = std::max(c.minWidth, std::min(c.maxWidth, maxWidth));
    return fitOnlyChild(self, inner, [&] { return inner.smallest(); });
}

std::vector<WidgetRef> ColoredBox::children() const {
    if (child) return {child};
    return {};
}

Size ColoredBox::layout(RenderElement& self, const BoxConstraints& c) const {
    // Without a child the box fills its space only if both axes are bounded; one unbounded axis is
    // enough to make it as small as allowed on both.
    return fitOnlyChild(self, c, [&] {
        return c.biggest().width < kInfinity && c.biggest().height < kInfinity ? c.biggest() : c.smallest();
    });
}

void ColoredBox::paint(RenderElement& self, PaintContext& context, Offset origin) const {
    Rect r{origin.x, origin.y, self.size().width, self.size().height};
    if (radius > 0)
        context.canvas().fillRoundedRect(r, radius, color);
    else
        context.canvas().fillRect(r, color);
    // The children come after the fill, or the colour would cover them.
    self.paintChildren(context, origin);
}

std::vector<WidgetRef> Expanded::children() const { return {child}; }

// The flex factor plays no part here: Flex reads it and turns it into a tight extent before this
// runs. Under another parent the widget just passes the constraints on.
Size Expanded::layout(RenderElement& self, const BoxConstraints& c) const {
    return fitOnlyChild(self, c, [&] { return c.smallest(); });
}

// Works in three passes: fixed children are measured first, the Expanded ones then share what is
// left of the main axis, and offsets follow once the final size is known. In a row 300 wide, a
// fixed child of 60 leaves 240, so Expanded children with flex 1 and 2 get 80 and 160.
Size Flex::layout(RenderElement& self, const BoxConstraints& c) const {
    const bool horizontal = axis == Axis::horizontal;
    // These helpers translate between width and height and the main and cross axes, so the passes
    // below serve rows and columns alike.
    auto main = [&](Size s) { return horizontal ? s.width : s.height; };
    auto cross = [&](Size s) { return horizontal ? s.height : s.width; };
    const double maxMain = horizontal ? c.maxWidth : c.maxHeight;
    const double maxCross = horizontal ? c.maxHeight : c.maxWidth;
    auto make = [&](double minM, double maxM, double minC, double maxC) {
        return horizontal ? BoxConstraints{minM, maxM, minC, maxC} : BoxConstraints{minC, maxC, minM, maxM};
    };
    const bool stretch = crossAxisAlignment == CrossAxisAlignment::stretch;
    const double minCross = stretch ? maxCross : 0;

    auto& kids = self.children();
    // Runs parallel to kids; the entry of an empty slot is never read.
    std::vector<Size> sizes(kids.size());
    double used = 0, crossExtent = 0;
    int totalFlex = 0;
    for (std::size_t i = 0; i < kids.size(); ++i) {
        if (!kids[i]) continue;
        // Expanded counts only as a direct child. Wrapped in another widget it is measured as a
        // fixed one.
        if (auto* ex = dynamic_cast<const Expanded*>(&kids[i]->widget())) {
            totalFlex += ex->flex;
            continue;
        }
        // Fixed children get no limit along the main axis, so a text placed directly in a row does
        // not wrap at the row's width. Together they may need more than there is.
        sizes[i] = kids[i]->layout(make(0, kInfinity, minCross, maxCross));
        used += main(sizes[i]);
        crossExtent = std::max(crossExtent, cross(sizes[i]));
    }
    // Zero when the fixed children overrun the axis, and also when the axis is unbounded, since
    // there is then no rest to share.
    const double free = std::max(0.0, (maxMain < kInfinity ? maxMain : used) - used);
    for (std::size_t i = 0; i < kids.size(); ++i) {
        if (!kids[i]) continue;
        auto* ex = dynamic_cast<const Expanded*>(&kids[i]->widget());
        if (!ex) continue;
        // The totalFlex test guards the division when the flex factors add up to 0. In an
        // unbounded axis Expanded children are laid out with an extent of 0.
        double share = totalFlex > 0 && maxMain < kInfinity ? free * ex->flex / totalFlex : 0;
        sizes[i] = kids[i]->layout(make(share, share, minCross, maxCross));
        used += main(sizes[i]);
        crossExtent = std::max(crossExtent, cross(sizes[i]));
    }
    // MainAxisSize::max has an effect only in a bounded axis; otherwise the flex is as long as its
    // children.
    double mainExtent = mainAxisSize == MainAxisSize::max && maxMain < kInfinity ? maxMain : used;
    if (stretch && maxCross < kInfinity) crossExtent = maxCross;
    Size size = c.constrain(horizontal ? Size{mainExtent, crossExtent} : Size{crossExtent, mainExtent});
    // The constraints may have changed both extents, so they are read back: alignment has to work
    // with the size that is returned.
    mainExtent = main(size);
    crossExtent = cross(size);

    // Never negative: children that overrun start at 0 and run past the end, whatever the
    // alignment. When Expanded children have taken up all the free space this is 0 as well, and
    // the main alignment moves nothing.
    double remaining = std::max(0.0, mainExtent - used);
    double position = 0, between = 0;
    switch (mainAxisAlignment) {
        case MainAxisAlignment::start:
            break;
        case MainAxisAlignment::center:
            position = remaining / 2;
            break;
        case MainAxisAlignment::end:
            position = remaining;
            break;
        case MainAxisAlignment::spaceBetween:
            // With 100 remaining and three children each gap is 50. A lone child stays at the
            // start, and the test keeps it from dividing by zero.
            between = kids.size() > 1 ? remaining / static_cast<double>(kids.size() - 1) : 0;
            break;
    }
    for (std::size_t i = 0; i < kids.size(); ++i) {
        if (!kids[i]) continue;
        double crossPos = 0;
        switch (crossAxisAlignment) {
            case CrossAxisAlignment::start:
            case CrossAxisAlignment::stretch:
                break;
            case CrossAxisAlignment::center:
                crossPos = (crossExtent - cross(sizes[i])) / 2;
                break;
            case CrossAxisAlignment::end:
                crossPos = crossExtent - cross(sizes[i]);
                break;
        }
        kids[i]->setOffset(horizontal ? Offset{position, crossPos} : Offset{crossPos, position});
        position += main(sizes[i]) + between;
    }
    return size;
}

std::vector<WidgetRef> Stack::children() const {
    std::vector<WidgetRef> out;
    // One child for each item in the same order: layout() pairs kids[i] with items[i] by index,
    // and sizedBy counts the same way.
    for (auto& i : items) out.push_back(i.widget);
    return out;
}

Size Stack::layout(RenderElement& self, const BoxConstraints& c) const {
    Size size = c.biggest();
    // One unbounded axis makes both fall back to the minimum, because a stack has no extent of its
    // own to offer.
    if (!c.hasBoundedWidth() || !c.hasBoundedHeight()) size = c.smallest();
    auto& kids = self.children();
    // The child picked by sizedBy is measured loose and its size becomes the stack's. It is laid
    // out again in the loop, now against that size. A negative or too large index leaves the size
    // to the constraints.
    if (sizedBy >= 0 && static_cast<std::size_t>(sizedBy) < kids.size() && kids[sizedBy])
        size = kids[sizedBy]->layout(c.loosen());
    for (std::size_t i = 0; i < kids.size(); ++i) {
        if (!kids[i]) continue;
        Size s = kids[i]->layout(items[i].fill ? BoxConstraints::tight(size) : BoxConstraints::loose(size));
        // The alignments are fractions of the free space: 0 is the start, 0.5 the middle, 1 the
        // end. A child 50 wide in a stack of 200 with alignX 0.5 sits at 75.
        kids[i]->setOffset({(size.width - s.width) * items[i].alignX, (size.height - s.height) * items[i].alignY});
    }
    return size;
}

namespace {
// A shaped text and what it was shaped from: kept across rebuilds while these stay the same
// (the colour is given at painting, so a change of colour alone shapes nothing again).
struct TextCache {
    std::string text;
    TextStyle style;
    TextAlign align = TextAlign::start;
    double maxWidth = -1;
    std::unique_ptr<TextLayout> layout;

    bool holds(const std::string& t, const TextStyle& s, TextAlign a, double width) const {
        // A cache without a layout never matches, so a new one is filled at first use. Widths are
        // compared exactly: even a slight change shapes the text again.
        return layout && text == t && align == a && maxWidth == width && style.family == s.family &&
               style.size == s.size && style.weight == s.weight && style.lineHeight == s.lineHeight &&
               style.letterSpacing == s.letterSpacing;
    }
};

TextLayout& shapedText(RenderElement& self, const std::string& text, const TextStyle& style, TextAlign align,
                       double maxWidth) {
    // The cast gives null when the cache is empty or holds another type, and a new entry then
    // takes its place. The entry sits behind a shared_ptr because std::any takes only copyable
    // types, and the unique_ptr inside TextCache makes it move-only.
    auto* cache = std::any_cast<std::shared_ptr<TextCache>>(&self.cache);
    if (!cache) {
        self.cache = std::make_shared<TextCache>();
        cache = std::any_cast<std::shared_ptr<TextCache>>(&self.cache);
    }
    auto& tc = **cache;
    if (!tc.holds(text, style, align, maxWidth)) {
        tc.layout = self.owner()->textSystem().layout(text, style, maxWidth, align);
        tc.text = text;
        tc.style = style;
        tc.align = align;
        tc.maxWidth = maxWidth;
    }
    // The reference holds until a call with other inputs replaces the layout.
    return *tc.layout;
}

// Encodes one code point as one to four bytes: the lead byte shows the length, and each byte after
// it carries six bits. U+20AC takes the three-byte branch and gives E2 82 AC.
std::string utf8(char32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}
}  // namespace

Size Text::layout(RenderElement& self, const BoxConstraints& c) const {
    // Without wrapping the text is shaped at unlimited width, so it can come out wider than the
    // box that the constraints allow.
    double maxWidth = softWrap ? c.maxWidth : kInfinity;
    auto& shaped = shapedText(self, text, style, align, maxWidth);
    Size s = shaped.size();
    // Rounded up so that the box is not smaller than the shaped text: a width of 40.2 asks for 41.
    return c.constrain({std::ceil(s.width), std::ceil(s.height)});
}

std::optional<SemanticsProperties> Text::semantics(const RenderElement&) const {
    // An empty text offers no node to assistive tools.
    if (text.empty()) return std::nullopt;
    return SemanticsProperties(SemanticsRole::text, text);
}

void Text::paint(RenderElement& self, PaintContext& context, Offset origin) const {
    Canvas& canvas = context.canvas();
    auto* cache = std::any_cast<std::shared_ptr<TextCache>>(&self.cache);
    // Painting never shapes: before a layout has filled the cache, nothing is drawn.
    if (!cache || !(*cache)->layout) return;
    canvas.drawText(*(*cache)->layout, origin, style.color);
}

Size Icon::layout(RenderElement& self, const BoxConstraints& c) const {
    TextStyle style;
    style.family = "Material Icons";
    style.size = size;
    style.color = color;
    // Called for the cache entry it leaves for paint(); the result is not needed, as the icon's
    // box is size by size whatever the glyph measures.
    shapedText(self, utf8(codepoint), style, TextAlign::start, kInfinity);
    return c.constrain({size, size});
}

void Icon::paint(RenderElement& self, PaintContext& context, Offset origin) const {
    Canvas& canvas = context.canvas();
    auto* cache = std::any_cast<std::shared_ptr<TextCache>>(&self.cache);
    if (!cache || !(*cache)->layout) return;
    // The shaped glyph can differ from the box, so it is centred in it. A glyph 28 high in a box
    // of 24 starts 2 above the box and overhangs evenly.
    Size glyph = (*cache)->layout->size();
    canvas.drawText(
        *(*cache)->layout,
        {origin.x + (self.size().width - glyph.width) / 2, origin.y + (self.size().height - glyph.height) / 2}, color);
}

namespace {
// A decoded image and the asset it came from: read once while the element shows that asset.
struct ImageCache {
    std::string path;
    std::shared_ptr<Image> image;
};

std::shared_ptr<Image> loadAsset(RenderElement& self, const std::string& path) {
    // A null image is remembered too, so a path that gave none is not tried again while the
    // element keeps it.
    if (auto* cached = std::any_cast<ImageCache>(&self.cache); cached && cached->path == path) return cached->image;
    auto image = self.owner()->loadImage(self.owner()->resolveAsset(path));
    self.cache = ImageCache{path, image};
    return image;
}
}  // namespace

Size AssetImage::layout(RenderElement& self, const BoxConstraints& c) const {
    auto image = loadAsset(self, assetPath);
    // The width follows the image's proportions: at a height of 40, an image of 300 by 200 gets
    // 60. Without an image, or with one of zero height, the box is square.
    double width = image && image->height() > 0 ? height * image->width() / image->height() : height;
    return c.constrain({width, height});
}

void AssetImage::paint(RenderElement& self, PaintContext& context, Offset origin) const {
    Canvas& canvas = context.canvas();
    if (auto image = loadAsset(self, assetPath))
        canvas.drawImage(*image, {origin.x, origin.y, self.size().width, self.size().height});
}

std::optional<SemanticsProperties> AssetImage::semantics(const RenderElement&) const {
    if (description.empty()) return std::nullopt;
    return SemanticsProperties(SemanticsRole::image, description);
}

// A negative preferred extent means all the room there is, or 0 where the axis is unbounded. The
// text field's frame asks for this with -1 on both axes.
Size CustomPaint::layout(RenderElement&, const BoxConstraints& c) const {
    double w = preferred.width >= 0 ? preferred.width : (c.hasBoundedWidth() ? c.maxWidth : 0);
    double h = preferred.height >= 0 ? preferred.height : (c.hasBoundedHeight() ? c.maxHeight : 0);
    return c.constrain({w, h});
}

void CustomPaint::paint(RenderElement& self, PaintContext& context, Offset origin) const {
    // The painter gets the box at its place on the canvas, so it has to add r.x and r.y to
    // whatever it draws.
    if (painter)
        painter(context.canvas(), {origin.x, origin.y, self.size().width, self.size().height}, context.frameTime());
}

Size PlatformView::layout(RenderElement&, const BoxConstraints& c) const {
    // Takes all the room on a bounded axis and none on an unbounded one, as the native child is
    // not asked for a size.
    return c.constrain({c.hasBoundedWidth() ? c.maxWidth : 0, c.hasBoundedHeight() ? c.maxHeight : 0});
}

void PlatformView::paint(RenderElement& self, PaintContext& context, Offset origin) const {
    // The native child itself is placed after layout; here only its stand-in, where there is none.
    if (!self.owner()->hasNativePlatformViews())
        context.canvas().fillRect({origin.x, origin.y, self.size().width, self.size().height},
                                  kPlatformViewPlaceholder);
}

std::optional<SemanticsProperties> PlatformView::semantics(const RenderElement&) const {
    return SemanticsProperties(SemanticsRole::platformView).forPlatformView(viewId);
}

Size Semantics::layout(RenderElement& self, const BoxConstraints& c) const {
    return fitOnlyChild(self, c, [&] { return c.smallest(); });
}

// The listener adds no area of its own: it is as big as its child, and that box is what
// hitTestSelf() tests.
Size PointerListener::layout(RenderElement& self, const BoxConstraints& c) const {
    return fitOnlyChild(self, c, [&] { return c.smallest(); });
}

bool PointerListener::hitTestSelf(const RenderElement& self, Offset local) const {
    // The right and bottom edges are left out, so two listeners side by side do not both claim the
    // shared edge: a width of 100 takes x from 0 to just under 100.
    return local.x >= 0 && local.y >= 0 && local.x < self.size().width && local.y < self.size().height;
}

void PointerListener::pointer(PointerPhase phase) const {
    const std::function<void()>* hook = nullptr;
    switch (phase) {
        case PointerPhase::enter:
            hook = &onEnter;
            break;
        case PointerPhase::exit:
            hook = &onExit;
            break;
        case PointerPhase::down:
            hook = &onDown;
            break;
        case PointerPhase::cancel:
            hook = &onCancel;
            break;
        case PointerPhase::tap:
            hook = &onTap;
            break;
    }
    // An empty hook is skipped, since calling an empty std::function throws.
    if (hook && *hook) (*hook)();
}

void FocusTarget::focusChanged(bool focused) const {
    if (onFocusChange) onFocusChange(focused);
}

// The result tells whether there was a handler to run, not how it fared.
bool FocusTarget::activate() const {
    if (!onActivate) return false;
    onActivate();
    return true;
}

Size FocusTarget::layout(RenderElement& self, const BoxConstraints& c) const {
    return fitOnlyChild(self, c, [&] { return c.smallest(); });
}

Size KeyHandler::layout(RenderElement& self, const BoxConstraints& c) const {
    return fitOnlyChild(self, c, [&] { return c.smallest(); });
}

WidgetRef gap(double width, double height) { return std::make_shared<SizedBox>(width, height); }

// Takes up free space only as a direct child of a Flex, and gets none where the main axis is
// unbounded.
WidgetRef spacer() { return std::make_shared<Expanded>(std::make_shared<SizedBox>(0, 0)); }

WidgetRef row(std::vector<WidgetRef> items, CrossAxisAlignment cross, MainAxisSize size) {
    auto f = std::make_shared<Flex>(Axis::horizontal, std::move(items));
    f->crossAxisAlignment = cross;
    f->mainAxisSize = size;
    return f;
}

// The last two parameters come in the opposite order to those of row().
WidgetRef column(std::vector<WidgetRef> items, MainAxisSize size, CrossAxisAlignment cross) {
    auto f = std::make_shared<Flex>(Axis::vertical, std::move(items));
    f->mainAxisSize = size;
    f->crossAxisAlignment = cross;
    return f;
}

}  // namespace veltrin
