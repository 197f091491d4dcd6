#include "widgets/pointer_router.h"

#include <algorithm>
#include <utility>

#include "engine/widgets/view.h"

namespace veltrin {

namespace {

bool contains(const std::vector<RenderElement*>& list, const RenderElement* e) {
    return std::find(list.begin(), list.end(), e) != list.end();
}

// A hook may rebuild the screen and replace the element's widget: the call keeps it alive.
void tell(RenderElement& element, PointerPhase phase) {
    WidgetRef keep = element.widgetRef();
    static_cast<const RenderWidget&>(*keep).pointer(phase);
}

// Where the pointer is in a pressed object's own box, for its drag hook.
void follow(RenderElement& element, DragPhase phase, PointerDetails details, Offset position) {
    WidgetRef keep = element.widgetRef();
    details.local = position - element.globalOffset();
    static_cast<const RenderWidget&>(*keep).drag(element, phase, details);
}

}  // namespace

void PointerRouter::hover(const HitTestResult& path) {
    std::vector<RenderElement*> listeners;
    for (RenderElement* e : path)
        if (e->renderWidget().listensToPointer()) listeners.push_back(e);
    // Exits first (deepest first), then enters (outermost first). A hook may unmount others;
    // forget() takes them out of what is still to be told.
    auto previous = std::exchange(hovered_, listeners);
    // A hover started from inside a hook replaces the queue of the outer one.
    pending_.clear();
    for (RenderElement* e : previous)
        if (!contains(listeners, e)) pending_.push_back({e, PointerPhase::exit});
    for (auto it = listeners.rbegin(); it != listeners.rend(); ++it)
        if (!contains(previous, *it)) pending_.push_back({*it, PointerPhase::enter});
    while (!pending_.empty()) {
        auto [element, phase] = pending_.front();
        // Taken out before the hook runs, because the hook may change the queue through forget().
        pending_.erase(pending_.begin());
        tell(*element, phase);
    }
    Cursor cursor = Cursor::basic;
    // Reads hovered_ and not the local list, which may still point to elements that a hook
    // unmounted.
    for (RenderElement* e : hovered_) {
        if (Cursor c = e->renderWidget().cursor(); c != Cursor::basic) {
            cursor = c;
            break;
        }
    }
    if (cursor != cursor_) {
        cursor_ = cursor;
        backend_.setCursor(cursor);
    }
}

RenderElement* PointerRouter::press(Offset position, int clickCount, bool shift) {
    pressed_ = nullptr;
    for (RenderElement* e : hovered_) {
        if (e->renderWidget().takesPress()) {
            pressed_ = e;
            pressDetails_ = {{}, clickCount, shift};
            RenderElement* target = e;
            tell(*target, PointerPhase::down);
            // The down hook may have rebuilt the screen and unmounted it.
            if (pressed_ == target) follow(*target, DragPhase::start, pressDetails_, position);
            break;
        }
    }
    return pressed_;
}

void PointerRouter::move(Offset position) {
    if (pressed_) follow(*pressed_, DragPhase::update, pressDetails_, position);
}

void PointerRouter::release(Offset position) {
    RenderElement* target = std::exchange(pressed_, nullptr);
    if (!target) return;
    pressed_ = target;
    follow(*target, DragPhase::end, pressDetails_, position);
    // The drag hook may have rebuilt the screen and unmounted it.
    if (std::exchange(pressed_, nullptr) != target) return;
    tell(*target, contains(hovered_, target) ? PointerPhase::tap : PointerPhase::cancel);
}

void PointerRouter::forget(const Element& element) {
    std::erase(hovered_, &element);
    std::erase_if(pending_, [&](const Pending& p) { return p.element == &element; });
    if (pressed_ == &element) pressed_ = nullptr;
}

void PointerRouter::clear() {
    hovered_.clear();
    pending_.clear();
    pressed_ = nullptr;
}

}  // namespace veltrin
