#pragma once

#include <functional>

#include "engine/widgets/framework.h"

namespace veltrin {

// Reports the pointer over its child's box: enter and exit, press and release, taps. The
// callbacks belong to whoever built it (a button's state); the widget itself keeps nothing.
class PointerListener : public RenderWidget {
public:
    PointerListener(WidgetRef child, Cursor cursor = Cursor::basic) : child(std::move(child)), hoverCursor(cursor) {}
    WidgetRef child;
    Cursor hoverCursor;
    std::function<void()> onEnter, onExit, onDown, onCancel, onTap;

    std::vector<WidgetRef> children() const override { return {child}; }
    Size layout(RenderElement& self, const BoxConstraints& constraints) const override;
    bool hitTestSelf(const RenderElement& self, Offset local) const override;
    bool listensToPointer() const override { return true; }
    bool takesPress() const override { return onTap || onDown; }
    Cursor cursor() const override { return hoverCursor; }
    void pointer(PointerPhase phase) const override;
};

// Takes part in keyboard focus: Tab and Shift+Tab move between such widgets in tree order,
// Enter and Space activate the focused one.
class FocusTarget : public RenderWidget {
public:
    explicit FocusTarget(WidgetRef child) : child(std::move(child)) {}
    WidgetRef child;
    std::function<void()> onActivate;
    std::function<void(bool)> onFocusChange;

    std::vector<WidgetRef> children() const override { return {child}; }
    Size layout(RenderElement& self, const BoxConstraints& constraints) const override;
    bool focusable() const override { return true; }
    void focusChanged(bool focused) const override;
    bool activate() const override;
};

// Hears the keys while the focus is inside its child and the focused control left them alone
// (Enter or Escape in a field): true when it used the key.
class KeyHandler : public RenderWidget {
public:
    KeyHandler(KeyListener onKey, WidgetRef child) : onKey(std::move(onKey)), child(std::move(child)) {}
    KeyListener onKey;
    WidgetRef child;

    std::vector<WidgetRef> children() const override { return {child}; }
    Size layout(RenderElement& self, const BoxConstraints& constraints) const override;
    bool keyPressed(RenderElement& /*self*/, const KeyEvent& event) const override { return onKey && onKey(event); }
};

}  // namespace veltrin
