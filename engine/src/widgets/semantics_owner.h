#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/widgets/framework.h"

namespace veltrin {

// Builds the semantics tree from the element tree after layout, keeps node ids stable per
// element, and finds the texts of status nodes that are new or changed (to be announced).
class SemanticsOwner {
public:
    // Rebuilds the tree; true when it differs from the last one.
    bool update(Element* root, Size viewSize, const std::function<bool(const Element&)>& focusable,
                const Element* focused);
    const SemanticsNode& tree() const { return tree_; }
    // Texts to announce since the last call, oldest first.
    std::vector<std::string> takeAnnouncements() { return std::exchange(announcements_, {}); }
    // The element that made a node (null for the root and for unknown ids).
    Element* elementOf(int nodeId) const;
    void forget(const Element& element);
    void clear();

private:
    struct Focus {
        bool focusable = false, focused = false;
    };
    Focus collect(Element& element, SemanticsNode& parent, std::string* mergedText);
    int idOf(Element& element);

    std::function<bool(const Element&)> isFocusable_;
    const Element* focused_ = nullptr;
    SemanticsNode tree_;
    std::map<const Element*, int> ids_;
    std::map<int, Element*> elements_;
    int nextId_ = 1;
    std::map<int, std::string> statusTexts_;
    std::vector<std::string> announcements_;
};

}  // namespace veltrin
