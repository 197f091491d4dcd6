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

}  // namespace veltrin
