/*
 * Gives icon and filled buttons one shared state that turns pointer, keyboard and accessibility
 * input into hover, press and focus flags and an action call. The flags change inside setState,
 * and the next build turns them into an opacity for the look. Icon buttons add a tooltip: a hover
 * starts a wait timer, whose callback puts a bubble into the overlay. The bubble points at the
 * button's element, so it must be taken out before the button goes away.
 */
#include <cmath>

#include "engine/material/material.h"

namespace veltrin::material {

namespace {

// State-layer opacities of interactive components.
constexpr double kHoverOpacity = 0.08;
constexpr double kFocusOpacity = 0.10;
constexpr double kPressOpacity = 0.10;
constexpr double kFocusRingWidth = 3;

// Keeps base's alpha and ignores overlay's. Channels run from 0 to 1 and are rounded to bytes:
// white over black at opacity 0.08 gives 0.08 * 255 = 20.4, so 20 in each channel.
Color blend(Color base, Color overlay, double opacity) {
    auto mix = [&](double a, double b) {
        return static_cast<std::uint32_t>(std::lround((a * (1 - opacity) + b * opacity) * 255));
    };
    return Color((base.argb & 0xFF000000u) | (mix(base.r(), overlay.r()) << 16) | (mix(base.g(), overlay.g()) << 8) |
                 mix(base.b(), overlay.b()));
}

// Hover, press and keyboard focus of one control, and the wiring that reports them.
struct Interaction {
    bool hovered = false, pressed = false, focused = false;
    // The states don't add up: press wins over focus, focus over hover. A focused button under the
    // pointer gets 0.10, not 0.18.
    double layerOpacity() const {
        if (pressed) return kPressOpacity;
        if (focused) return kFocusOpacity;
        if (hovered) return kHoverOpacity;
        return 0;
    }
};

// The state every button shares: hover, press and focus drive its look, a tap or Enter/Space
// calls its action once. W has an `onPressed` action.
template <typename W>
class ButtonState : public StateOf<W> {
protected:
    // Wraps the button's body so the pointer, the keyboard and assistive technology reach it.
    // An empty name is taken from the label inside.
    WidgetRef interactive(WidgetRef body, std::string name = {}) {
        // The handlers hold a bare `this`, so they may be called only while this state lives. The
        // wrapping goes from the inside out: pointer, focus, semantics, each with its own way to
        // press().
        auto pointer = std::make_shared<PointerListener>(std::move(body), Cursor::click);
        pointer->onEnter = [this] { hoverChanged(true); };
        pointer->onExit = [this] { hoverChanged(false); };
        pointer->onDown = [this] { pressStarted(); };
        pointer->onCancel = [this] { this->setState([&] { ui_.pressed = false; }); };
        pointer->onTap = [this] { press(); };
        auto focus = std::make_shared<FocusTarget>(pointer);
        focus->onActivate = [this] { press(); };
        focus->onFocusChange = [this](bool f) { this->setState([&] { ui_.focused = f; }); };
        // Without an action the button is reported as disabled, yet its handlers stay in place;
        // press() checks for the missing action itself.
        auto semantics = SemanticsProperties(SemanticsRole::button, std::move(name))
                             .asDisabled(!this->widget().onPressed)
                             .mergingDescendants()
                             .pressedBy([this] { press(); });
        return make<Semantics>(std::move(semantics), focus);
    }
    // An override of this or of pressStarted() has to call the base version too, or the flag
    // behind the look stays unchanged.
    virtual void hoverChanged(bool inside) {
        this->setState([&] { ui_.hovered = inside; });
    }
    virtual void pressStarted() {
        this->setState([&] { ui_.pressed = true; });
    }

    Interaction ui_;

private:
    // Common end of a tap, a key activation and an assistive press. The flag is cleared before the
    // action runs, because no member may be touched after it.
    void press() {
        this->setState([&] { ui_.pressed = false; });
        // The action may do anything, even remove this button: take a copy first.
        auto action = this->widget().onPressed;
        if (action) action();
    }
};

// A plain tooltip in the overlay, below its control and kept inside the view.
class TooltipBubble : public RenderWidget {
public:
    // anchor is a function, so each layout asks where the control is at that time.
    TooltipBubble(std::function<Rect()> anchor, Text label, Color background)
        : anchor(std::move(anchor)), label(std::make_shared<Text>(std::move(label))), background(background) {}
    std::function<Rect()> anchor;
    std::shared_ptr<Text> label;
    Color background;
    static constexpr double kMinHeight = 24, kPaddingX = 8, kGap = 4, kMargin = 8, kRadius = 4;

    std::vector<WidgetRef> children() const override { return {label}; }
    Size layout(RenderElement& self, const BoxConstraints& c) const override {
        auto& text = *self.children()[0];
        // Leaves room for margin and padding on both sides: in a view 400 wide the text gets 400 -
        // 16 - 16 = 368.
        Size t = text.layout(BoxConstraints{0, std::max(0.0, c.maxWidth - 2 * kMargin - 2 * kPaddingX), 0, kInfinity});
        Size bubble{t.width + 2 * kPaddingX, std::max(kMinHeight, t.height + 8)};
        Rect target = anchor();
        double x = target.center().x - bubble.width / 2;
        // A bubble 100 wide for a control centered at 390 in a view 400 wide would start at 340
        // and is moved to 292. The inner max keeps the upper bound from falling below the lower
        // one, which std::clamp doesn't allow.
        x = std::clamp(x, kMargin, std::max(kMargin, c.maxWidth - kMargin - bubble.width));
        double y = target.bottom() + kGap;
        // Flips above the control when the bottom margin would be crossed. In a view 600 high with
        // the control from 550 to 590, a bubble 24 high would end at 618, past 592, so y becomes
        // 550 - 4 - 24 = 522.
        if (y + bubble.height > c.maxHeight - kMargin) y = target.top() - kGap - bubble.height;
        // The bubble is positioned by its own offset within the overlay.
        self.setOffset({x, y});
        text.setOffset({kPaddingX, (bubble.height - t.height) / 2});
        return bubble;
    }
    void paint(RenderElement& self, PaintContext& context, Offset origin) const override {
        context.canvas().fillRoundedRect({origin.x, origin.y, self.size().width, self.size().height}, kRadius,
                                         background);
        self.paintChildren(context, origin);
    }
    // The tooltip's text is its control's name already.
    bool excludesSemantics() const override { return true; }
};

class IconButtonState : public ButtonState<IconButton> {
public:
    // The timer's callback uses this state, so it mustn't fire after disposal.
    void dispose() override {
        hideTooltip();
        if (waitTimer_) EventLoop::current().cancelTimer(waitTimer_);
    }

    WidgetRef build(BuildContext& context) override {
        const auto& theme = themeOf(context);
        const Color iconColor = widget().color;
        const double opacity = ui_.layerOpacity();
        const bool focused = ui_.focused;
        const Color ring(theme.colors.secondary);
        auto layer = make<CustomPaint>(
            Size{IconButton::kSize, IconButton::kSize},
            [iconColor, opacity, focused, ring](Canvas& canvas, const Rect& r, Milliseconds) {
                // A stroke lies half on each side of its radius, so half the ring width is taken
                // off to keep the ring inside the circle.
                if (focused)
                    canvas.strokeArc(r.center(), r.width / 2 - kFocusRingWidth / 2, 0, 2 * M_PI, kFocusRingWidth, ring);
                if (opacity > 0) canvas.fillCircle(r.center(), r.width / 2, iconColor.withOpacity(opacity));
            });
        auto body = make<SizedBox>(
            IconButton::kSize, IconButton::kSize,
            make<Stack>(std::vector<Stack::Item>{
                {layer, 0, 0, true}, {make<Icon>(widget().icon, IconButton::kIconSize, iconColor), 0.5, 0.5, false}}));
        return interactive(body, widget().tooltip);
    }

private:
    void pressStarted() override {
        hideTooltip();
        ButtonState::pressStarted();
    }

    // Entering starts at most one wait; leaving cancels it and removes a bubble already shown.
    // Entering with an empty tooltip also takes the second branch.
    void hoverChanged(bool inside) override {
        ButtonState::hoverChanged(inside);
        if (inside && !widget().tooltip.empty()) {
            if (!waitTimer_)
                waitTimer_ = EventLoop::current().startTimer(kTooltipWait, [this] {
                    // Zero means no timer is pending; without this reset the next hover would
                    // start none. The flags are checked again because the pointer may be down by
                    // now.
                    waitTimer_ = 0;
                    if (mounted() && ui_.hovered && !ui_.pressed) showTooltip();
                });
        } else {
            if (waitTimer_) EventLoop::current().cancelTimer(waitTimer_);
            waitTimer_ = 0;
            hideTooltip();
        }
    }

    void showTooltip() {
        if (tooltip_) return;
        const auto& theme = themeOf(context());
        TextStyle style = theme.text.bodySmall;
        style.color = Color(theme.colors.onInverseSurface);
        Element* anchor = &context();
        tooltip_ = std::make_shared<OverlayEntry>(std::make_shared<TooltipBubble>(
            [anchor] { return anchor->globalRect(); }, Text(widget().tooltip, style, TextAlign::start, false),
            Color(theme.colors.inverseSurface)));
        context().owner()->insertOverlay(tooltip_);
    }

    // Does nothing when no bubble is shown, so callers needn't check. The entry is dropped even
    // when the element has no owner.
    void hideTooltip() {
        if (!tooltip_) return;
        if (auto* owner = context().owner()) owner->removeOverlay(tooltip_);
        tooltip_.reset();
    }

    TimerId waitTimer_ = 0;
    std::shared_ptr<OverlayEntry> tooltip_;
};

class FilledButtonState : public ButtonState<FilledButton> {
public:
    WidgetRef build(BuildContext& context) override {
        const auto& theme = themeOf(context);
        const Color container(theme.colors.primary);
        const Color onContainer(theme.colors.onPrimary);
        TextStyle label = theme.text.labelLarge;
        label.color = onContainer;
        // The state layer is mixed into the fill, not painted over it, so the label keeps its full
        // color.
        Color fill = blend(container, onContainer, ui_.layerOpacity());
        auto text = make<Text>(widget().label, label, TextAlign::center, false);
        auto content = make<SizedBox>(-1, FilledButton::kHeight,
                                      make<Padding>(EdgeInsets::symmetric(FilledButton::kHorizontalPadding, 0),
                                                    row({text}, CrossAxisAlignment::center, MainAxisSize::min)));
        auto shape = make<ColoredBox>(fill, content, FilledButton::kHeight / 2);
        const bool focused = ui_.focused;
        const Color ring(theme.colors.secondary);
        // The focus ring lies just outside the button and takes no room in the layout.
        auto ringLayer = make<CustomPaint>(Size{-1, -1}, [focused, ring](Canvas& canvas, const Rect& r, Milliseconds) {
            if (!focused) return;
            // Two filled shapes make the ring. For a button 40 high the first reaches 2 + 3 = 5
            // beyond each side with radius 25, the second 2 beyond with radius 22, leaving a band
            // 3 wide and a white gap of 2.
            constexpr double out = 2 + kFocusRingWidth;
            canvas.fillRoundedRect({r.x - out, r.y - out, r.width + 2 * out, r.height + 2 * out}, r.height / 2 + out,
                                   ring);
            canvas.fillRoundedRect({r.x - 2, r.y - 2, r.width + 4, r.height + 4}, r.height / 2 + 2, Color(0xFFFFFFFF));
        });
        // The ring layer comes first so the button is painted over its white middle, which would
        // otherwise hide it.
        auto stacked = make<Stack>(std::vector<Stack::Item>{{ringLayer, 0, 0, true}, {shape, 0, 0, false}}, 1);
        return interactive(stacked);
    }
};

}  // namespace

std::unique_ptr<State> IconButton::createState() const { return std::make_unique<IconButtonState>(); }
std::unique_ptr<State> FilledButton::createState() const { return std::make_unique<FilledButtonState>(); }

}  // namespace veltrin::material
