#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/widgets/semantics.h"

namespace veltrin {

class View;

// What changed from one semantics tree to the next, for an accessibility backend to tell its
// clients. Ids are node ids; 0 is the root (the view).
struct SemanticsChanges {
    struct Child {
        int parent = 0;
        int index = 0;  // in the parent's children before (removed) or after (added)
        int child = 0;
        bool operator==(const Child&) const = default;
    };
    std::vector<Child> removed;  // in the order of the old children
    std::vector<Child> added;    // in the order of the new children
    // Nodes in both trees whose name, enabled state, busy state, focus or bounds changed.
    std::vector<int> renamed, enabledChanged, busyChanged, focusChanged, moved;
    // Editable texts whose text or selection changed, with what they held before.
    struct TextChange {
        int id = 0;
        SemanticsTextValue before;
    };
    std::vector<TextChange> textChanged;
    // Nodes of the old tree that are not in the new one.
    std::vector<int> gone;
    // Some node came, went or moved to another place in the tree.
    bool structureChanged = false;
    // The focused node now, when another node (or none) had the focus before.
    std::optional<int> focusMovedTo;
};

// The last semantics tree a platform's accessibility layer was given, indexed for its objects'
// questions (a node by id, its parent, its place), with what changed at each update. Portable:
// the ATK and UI Automation backends only translate nodes and changes into their platform's
// objects and events, and perform actions through it.
class SemanticsMirror {
public:
    // Takes the new tree and says what changed since the last one.
    SemanticsChanges update(const SemanticsNode& root);

    const SemanticsNode& root() const { return root_; }
    // The node with this id (the root for 0); null for an id the tree no longer has.
    const SemanticsNode* node(int id) const;
    // The parent's id (0 for the root's children and for unknown ids).
    int parentOf(int id) const;
    // The node's place among its parent's children; -1 for the root and unknown ids.
    int indexInParent(int id) const;
    // The status node showing exactly this text, if one shows.
    const SemanticsNode* statusShowing(const std::string& text) const;

    // Actions reach the view's widgets; none while no view is set.
    void setView(View* view) { view_ = view; }
    bool perform(int id, SemanticsAction action) const;
    // An editable text's new text, or its selection (in characters).
    bool setValue(int id, const std::string& text) const;
    bool setSelection(int id, std::size_t base, std::size_t extent) const;

private:
    void index(const SemanticsNode& node);

    SemanticsNode root_;
    std::map<int, const SemanticsNode*> nodes_;
    std::map<int, int> parents_;
    View* view_ = nullptr;
};

}  // namespace veltrin
