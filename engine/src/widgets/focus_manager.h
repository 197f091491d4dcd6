#pragma once

#include <functional>
#include <set>
#include <vector>

#include "engine/widgets/framework.h"

namespace veltrin {

class ViewBackend;

// Keyboard focus among the render objects that take it, in tree order. Native child views
// (the web view) take part: Tab onto one moves the platform's focus into it, and when the
// platform's focus comes back out past its first or last element, the engine's focus goes on
// from there.
class FocusManager {
public:
    // focusChanged runs whenever the focused object changes (the view repaints for it).
    FocusManager(ViewBackend& backend, std::function<void()> focusChanged)
        : backend_(backend), focusChanged_(std::move(focusChanged)) {}

    void add(RenderElement& element) { focusables_.insert(&element); }
    void forget(const Element& element);
    void clear();
    bool takesFocus(const Element& element) const;
    RenderElement* focused() const { return focused_; }

    // Gives the focus to an element (null: to none), telling the one losing it and the one
    // gaining it. A native child view's element only records where the platform's focus is.
    void request(RenderElement* element);
    // Tab (forward) or Shift+Tab: the next object in tree order, wrapping around; a native child
    // that cannot take the focus is passed over. False when nothing takes focus.
    bool traverse(Element& root, bool forward);
    // The platform's focus went into a native child view (a click in the page, or Tab).
    void platformViewFocused(Element& root, int viewId);
    // The platform's focus came back to the view through Tab or Shift+Tab: if it left a native
    // child that way, the focus goes on to the object after (or before) it. Otherwise (the
    // window's first focus, say) nothing is focused yet.
    void keyboardFocusEntered(Element& root, bool forward);
    // Enter or Space: activates the focused object; false when it has no use for them.
    bool activate();

private:
    std::vector<RenderElement*> order(Element& root) const;
    // Moves the focus to candidate; false when it is a native view that cannot take it.
    bool moveTo(RenderElement& candidate, bool forward);

    ViewBackend& backend_;
    std::function<void()> focusChanged_;
    std::set<const Element*> focusables_;
    RenderElement* focused_ = nullptr;
};

}  // namespace veltrin
