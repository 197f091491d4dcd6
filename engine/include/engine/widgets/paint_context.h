#pragma once

#include "engine/canvas.h"
#include "engine/event_loop.h"

namespace veltrin {

// What a frame is painted with, handed down the tree: the canvas of the layer being painted,
// the layer above native child views (tooltips and notices go there, so a web view cannot hide
// them), and the frame's time for animations. Backends without native children pass one
// canvas for both layers.
class PaintContext {
public:
    PaintContext(Canvas& base, Canvas& top, Milliseconds frameTime)
        : canvas_(&base), top_(&top), frameTime_(frameTime) {}

    Canvas& canvas() const { return *canvas_; }
    Milliseconds frameTime() const { return frameTime_; }
    // The same frame painted on the layer above native child views, for a subtree that must
    // not be covered by them.
    PaintContext aboveNativeViews() const { return {*top_, *top_, frameTime_}; }

private:
    Canvas* canvas_;
    Canvas* top_;
    Milliseconds frameTime_;
};

}  // namespace veltrin
