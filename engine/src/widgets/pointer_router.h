#pragma once

#include <vector>

#include "engine/widgets/framework.h"

namespace veltrin {

class ViewBackend;

// Routes the pointer to the render objects under it: enter and exit as the hovered set
// changes, the cursor of the deepest one that asks for one, a press to the deepest one that
// takes presses, and on release a tap (still over it) or a cancel (moved off).
class PointerRouter {
public:
    explicit PointerRouter(ViewBackend& backend) : backend_(backend) {}

    // The objects under the pointer now (deepest first; empty when it left the view).
    void hover(const HitTestResult& path);
    // A press at a position of the view, with its click count and Shift; the object that took
    // it, if any.
    RenderElement* press(Offset position, int clickCount, bool shift);
    // The pointer moved while pressed: the pressed object follows it (even outside its box).
    void move(Offset position);
    void release(Offset position);
    void forget(const Element& element);
    void clear();

private:
    ViewBackend& backend_;
    std::vector<RenderElement*> hovered_;  // deepest first
    struct Pending {
        RenderElement* element;
        PointerPhase phase;
    };
    std::vector<Pending> pending_;  // enters and exits not yet told
    RenderElement* pressed_ = nullptr;
    PointerDetails pressDetails_;
    Cursor cursor_ = Cursor::basic;
};

}  // namespace veltrin
