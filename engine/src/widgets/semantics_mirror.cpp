/*
 * Keeps a copy of the last semantics tree and works out what changed when a new one arrives.
 * update() first saves the old values by id, then replaces the tree, rebuilds the id and parent
 * maps, and compares each saved node with its successor. The maps point into the stored tree, so
 * they are valid only until that tree is next replaced. Lookups read these maps, while actions are
 * passed on to the view.
 */
#include "widgets/semantics_mirror.h"

#include <algorithm>

#include "engine/widgets/view.h"

namespace veltrin {

namespace {

std::vector<int> childIds(const SemanticsNode& node) {
    std::vector<int> ids;
    ids.reserve(node.children.size());
    for (const auto& child : node.children) ids.push_back(child.id);
    return ids;
}

bool contains(const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// What is compared of one node between two trees.
struct Seen {
    std::string name;
    std::vector<int> children;
    Rect rect;
    bool focused = false, disabled = false, busy = false;
    int parent = 0;
    SemanticsTextValue text;
};

}  // namespace

SemanticsChanges SemanticsMirror::update(const SemanticsNode& root) {
    std::map<int, Seen> before;
    auto remember = [&](int id, const SemanticsNode& n) {
        before.emplace(id, Seen{n.name, childIds(n), n.rect, n.focused, n.disabled, n.busy, parentOf(id), n.textValue});
    };
    remember(0, root_);
    for (const auto& [id, n] : nodes_) remember(id, *n);
    const SemanticsNode* focusedBefore = root_.focusedNode();
    // -1 means that no node had focus, since 0 is taken by the root.
    const int focusedBeforeId = focusedBefore ? focusedBefore->id : -1;

    root_ = root;
    // Top-level children record this id as their parent, and node(0) answers with the root, so it
    // must be 0 before indexing.
    root_.id = 0;
    nodes_.clear();
    parents_.clear();
    index(root_);

    SemanticsChanges changes;
    for (const auto& [id, was] : before) {
        const SemanticsNode* now = node(id);
        if (!now) {
            changes.gone.push_back(id);
            changes.structureChanged = true;
            continue;
        }
        // A node that changes parent is not gone: it shows up as removed under the old parent and
        // added under the new one.
        if (id != 0 && parentOf(id) != was.parent) changes.structureChanged = true;
        const std::vector<int> children = childIds(*now);
        // Old children 1, 2, 3 and new children 1, 3, 4 give child 2 removed at index 1 and child
        // 4 added at index 2. A mere reordering sets structureChanged but lists no child.
        if (children != was.children) {
            changes.structureChanged = true;
            for (std::size_t i = 0; i < was.children.size(); ++i)
                if (!contains(children, was.children[i]))
                    changes.removed.push_back({id, static_cast<int>(i), was.children[i]});
            for (std::size_t i = 0; i < children.size(); ++i)
                if (!contains(was.children, children[i]))
                    changes.added.push_back({id, static_cast<int>(i), children[i]});
        }
        // For the root only the children are compared.
        if (id == 0) continue;
        if (now->name != was.name) changes.renamed.push_back(id);
        if (now->disabled != was.disabled) changes.enabledChanged.push_back(id);
        if (now->busy != was.busy) changes.busyChanged.push_back(id);
        if (now->focused != was.focused) changes.focusChanged.push_back(id);
        if (!(now->rect == was.rect)) changes.moved.push_back(id);
        if (now->role == SemanticsRole::textField && !(now->textValue == was.text))
            changes.textChanged.push_back({id, was.text});
    }
    // A node that is new in this tree came with its parent's change (added above), or with a
    // new parent of its own, which is itself added: no more to say about it here.
    const SemanticsNode* focused = root_.focusedNode();
    // Losing focus altogether leaves focusMovedTo empty; the node that lost it is still in
    // focusChanged if it remains in the tree.
    if (focused && focused->id != focusedBeforeId) changes.focusMovedTo = focused->id;
    return changes;
}

// Stores addresses of elements in the children vectors, so it must run on the stored tree, not on
// the caller's.
void SemanticsMirror::index(const SemanticsNode& node) {
    for (const auto& child : node.children) {
        nodes_[child.id] = &child;
        parents_[child.id] = node.id;
        index(child);
    }
}

const SemanticsNode* SemanticsMirror::node(int id) const {
    if (id == 0) return &root_;
    auto it = nodes_.find(id);
    return it == nodes_.end() ? nullptr : it->second;
}

int SemanticsMirror::parentOf(int id) const {
    auto it = parents_.find(id);
    return it == parents_.end() ? 0 : it->second;
}

int SemanticsMirror::indexInParent(int id) const {
    // The lookup is needed because parentOf() answers 0 for unknown ids too, which would otherwise
    // search the root's children.
    if (id == 0 || !nodes_.count(id)) return -1;
    const SemanticsNode* parent = node(parentOf(id));
    for (std::size_t i = 0; parent && i < parent->children.size(); ++i)
        if (parent->children[i].id == id) return static_cast<int>(i);
    return -1;
}

// The map is ordered by id, so the lowest id wins when several status nodes show the same text.
const SemanticsNode* SemanticsMirror::statusShowing(const std::string& text) const {
    for (const auto& [id, n] : nodes_)
        if (n->role == SemanticsRole::status && n->name == text) return n;
    return nullptr;
}

// Returns false without a view, as do the two setters below.
bool SemanticsMirror::perform(int id, SemanticsAction action) const {
    return view_ && view_->performSemanticsAction(id, action);
}

bool SemanticsMirror::setValue(int id, const std::string& text) const {
    return view_ && view_->setSemanticsValue(id, text);
}

bool SemanticsMirror::setSelection(int id, std::size_t base, std::size_t extent) const {
    return view_ && view_->setSemanticsSelection(id, base, extent);
}

}  // namespace veltrin
