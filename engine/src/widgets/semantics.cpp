/*
 * Builds a tree of semantics nodes from the element tree, reports whether it differs from the last
 * one, and queues status texts to announce. The recursive collect() appends finished nodes to the
 * parent it is given and returns focus flags upwards, so a node learns of focus below it only
 * after its children are visited. Ids come from two maps that mirror each other, element to id and
 * id to element. Both hold raw pointers, so forget() has to run for an element before it is
 * destroyed.
 */
#include "engine/widgets/semantics.h"

#include <utility>

#include "widgets/semantics_owner.h"

namespace veltrin {

const SemanticsNode* SemanticsNode::find(int nodeId) const {
    if (id == nodeId) return this;
    for (const auto& child : children)
        if (const auto* found = child.find(nodeId)) return found;
    return nullptr;
}

// Children are asked first, so the deepest focused node wins; a node answers for itself only when
// nothing below it has focus.
const SemanticsNode* SemanticsNode::focusedNode() const {
    for (const auto& child : children)
        if (const auto* found = child.focusedNode()) return found;
    return focused ? this : nullptr;
}

// Comparing children recurses through the whole subtree. A field left out here can change without
// update() returning true.
bool SemanticsNode::operator==(const SemanticsNode& other) const {
    return id == other.id && role == other.role && name == other.name && rect == other.rect &&
           heading == other.heading && busy == other.busy && disabled == other.disabled &&
           focusable == other.focusable && focused == other.focused && platformViewId == other.platformViewId &&
           textValue == other.textValue && children == other.children;
}

const char* semanticsRoleName(SemanticsRole role) {
    switch (role) {
        case SemanticsRole::group:
            return "group";
        case SemanticsRole::button:
            return "button";
        case SemanticsRole::image:
            return "image";
        case SemanticsRole::text:
            return "text";
        case SemanticsRole::progress:
            return "progress";
        case SemanticsRole::status:
            return "status";
        case SemanticsRole::platformView:
            return "platformView";
        case SemanticsRole::textField:
            return "textField";
    }
    // Reached only by a value that matches no case above.
    return "group";
}

bool SemanticsOwner::update(Element* root, Size viewSize, const std::function<bool(const Element&)>& focusable,
                            const Element* focused) {
    isFocusable_ = focusable;
    focused_ = focused;
    SemanticsNode fresh;
    fresh.rect = Rect{0, 0, viewSize.width, viewSize.height};
    if (root) collect(*root, fresh, nullptr);
    // Status texts that are new or changed are announced; a status that goes says nothing.
    std::map<int, std::string> statusTexts;
    std::function<void(const SemanticsNode&)> walk = [&](const SemanticsNode& node) {
        if (node.role == SemanticsRole::status && !node.name.empty()) {
            statusTexts[node.id] = node.name;
            auto it = statusTexts_.find(node.id);
            // A status node whose name goes from "Saving" to "Saved" queues "Saved"; if the next
            // pass finds "Saved" again, nothing is queued.
            if (it == statusTexts_.end() || it->second != node.name) announcements_.push_back(node.name);
        }
        for (const auto& child : node.children) walk(child);
    };
    walk(fresh);
    // Replacing the whole map drops statuses that went away or became empty, so the same text is
    // announced again if it returns.
    statusTexts_ = std::move(statusTexts);
    bool changed = !(fresh == tree_);
    tree_ = std::move(fresh);
    return changed;
}

SemanticsOwner::Focus SemanticsOwner::collect(Element& element, SemanticsNode& parent, std::string* mergedText) {
    // The empty result also hides focus inside the excluded subtree from the nodes above.
    if (element.excludesSemantics()) return {};
    Focus here{isFocusable_ && isFocusable_(element), &element == focused_};
    auto props = element.semanticsProperties();
    auto visitChildren = [&](SemanticsNode& into, std::string* merged) {
        element.visitChildren([&](Element& child) {
            Focus f = collect(child, into, merged);
            here.focusable = here.focusable || f.focusable;
            here.focused = here.focused || f.focused;
        });
    };
    if (mergedText) {
        // Inside a node that speaks for its descendants: only their texts count.
        if (props && props->role == SemanticsRole::text && !props->name.empty()) {
            if (!mergedText->empty()) *mergedText += ' ';
            *mergedText += props->name;
        }
        visitChildren(parent, mergedText);
        // Focus still travels up from inside a merging node, so that node is marked focusable or
        // focused for its descendants.
        return here;
    }
    if (!props) {
        // An element without properties makes no node: its children attach to the nearest node
        // above, and their focus flags pass through it.
        visitChildren(parent, nullptr);
        return here;
    }
    SemanticsNode node;
    node.id = idOf(element);
    node.role = props->role;
    node.name = props->name;
    node.rect = element.globalRect();
    node.heading = props->heading;
    node.busy = props->busy;
    node.disabled = props->disabled;
    node.platformViewId = props->platformViewId;
    node.textValue = props->textValue;
    std::string merged;
    // This has to come before the focus flags are copied below, because the visit adds the
    // children's flags to them.
    visitChildren(node, props->mergesDescendants ? &merged : nullptr);
    if (props->mergesDescendants) {
        node.children.clear();
        // An explicit name wins; otherwise descendant texts such as "Save" and "file" give "Save
        // file".
        if (node.name.empty()) node.name = merged;
    }
    // The nearest node above a focusable element is the one that takes focus; nodes further up
    // do not.
    node.focusable = here.focusable;
    node.focused = here.focused;
    parent.children.push_back(std::move(node));
    return {};
}

int SemanticsOwner::idOf(Element& element) {
    // The next id is used up only when the element is new, so a known element keeps its id across
    // updates.
    auto [it, inserted] = ids_.try_emplace(&element, nextId_);
    if (inserted) {
        elements_[nextId_] = &element;
        ++nextId_;
    }
    return it->second;
}

Element* SemanticsOwner::elementOf(int nodeId) const {
    auto it = elements_.find(nodeId);
    return it == elements_.end() ? nullptr : it->second;
}

// Without this, a new element allocated at the same address would inherit the old one's id.
void SemanticsOwner::forget(const Element& element) {
    auto it = ids_.find(&element);
    if (it == ids_.end()) return;
    elements_.erase(it->second);
    ids_.erase(it);
}

// The id counter is not reset, so ids handed out earlier are not given to other elements
// afterwards.
void SemanticsOwner::clear() {
    tree_ = SemanticsNode{};
    ids_.clear();
    elements_.clear();
    statusTexts_.clear();
    announcements_.clear();
}

}  // namespace veltrin
