#pragma once

#include <map>

#include "engine/widgets/framework.h"

namespace veltrin {

class ViewBackend;

// Keeps native child views fitted to the boxes reserved for them. Each layout pass reports the
// boxes it laid out; once the pass is over (and every offset known) the backend moves the
// native children whose rectangle changed and hides those no longer laid out.
class PlatformViewPlacement {
public:
    explicit PlatformViewPlacement(ViewBackend& backend) : backend_(backend) {}

    void beginLayout() { laidOut_.clear(); }
    void laidOut(int viewId, const Element& element) { laidOut_[viewId] = &element; }
    void endLayout();
    void forget(const Element& element);
    // Hides every native child (the tree is going away).
    void clear();

private:
    ViewBackend& backend_;
    std::map<int, const Element*> laidOut_;
    std::map<int, Rect> placed_;
};

}  // namespace veltrin
