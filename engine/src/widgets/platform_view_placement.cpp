/*
 * Turns the boxes reported during a layout pass into the fewest backend calls: endLayout()
 * compares the new rectangles with the ones last sent.
 */
#include "widgets/platform_view_placement.h"

#include "engine/widgets/view.h"

namespace veltrin {

void PlatformViewPlacement::endLayout() {
    std::map<int, Rect> now;
    for (auto& [id, element] : laidOut_) now[id] = element->globalRect();
    for (auto& [id, rect] : now) {
        auto it = placed_.find(id);
        if (it == placed_.end() || !(it->second == rect)) backend_.placePlatformView(id, rect);
    }
    for (auto& [id, rect] : placed_)
        if (!now.count(id)) backend_.placePlatformView(id, std::nullopt);
    placed_ = std::move(now);
}

void PlatformViewPlacement::forget(const Element& element) {
    // endLayout() dereferences these pointers, so a dead element must leave. Its id stays in
    // placed_, which lets the next endLayout() hide the native child.
    std::erase_if(laidOut_, [&](const auto& entry) { return entry.second == &element; });
}

void PlatformViewPlacement::clear() {
    laidOut_.clear();
    for (auto& [id, rect] : placed_) backend_.placePlatformView(id, std::nullopt);
    placed_.clear();
}

}  // namespace veltrin
