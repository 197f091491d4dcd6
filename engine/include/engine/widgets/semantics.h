#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/geometry.h"

namespace veltrin {

// What a node is to assistive technology; each backend maps it to its platform's roles.
enum class SemanticsRole {
    group,         // the view itself, or a container with no meaning of its own
    button,        // pressed by its press action
    image,         // a picture with a description
    text,          // static text (a heading when marked so)
    progress,      // a progress indicator (busy while indeterminate)
    status,        // a short notice; its text is announced politely when it appears or changes
    platformView,  // a native child view (the web view) whose own accessible tree lies below
    textField,     // an editable line of text: its value, its selection, set by its actions
};

enum class SemanticsAction { press, focus, setValue, setSelection };

// An editable text's value and selection, as assistive technology counts: in characters
// (code points), not bytes.
struct SemanticsTextValue {
    std::string text;
    std::size_t selectionBase = 0, selectionExtent = 0;  // the extent is the caret
    bool operator==(const SemanticsTextValue&) const = default;
};

// What a widget says about itself to assistive technology.
struct SemanticsProperties {
    SemanticsRole role = SemanticsRole::group;
    std::string name;
    bool heading = false;
    bool busy = false;
    bool disabled = false;
    // Descendants make no nodes of their own; their texts make this node's name when it has none
    // (a button's label).
    bool mergesDescendants = false;
    int platformViewId = -1;
    std::function<void()> onPress;
    // An editable text: what it holds, and how assistive technology changes it (a whole new
    // text; a selection in characters).
    SemanticsTextValue textValue;
    std::function<void(const std::string&)> onSetValue;
    std::function<void(std::size_t, std::size_t)> onSetSelection;

    explicit SemanticsProperties(SemanticsRole role = SemanticsRole::group, std::string name = {})
        : role(role), name(std::move(name)) {}
    // Chained settings, so a widget states its semantics in one expression.
    SemanticsProperties& asHeading() { return heading = true, *this; }
    SemanticsProperties& asBusy() { return busy = true, *this; }
    SemanticsProperties& asDisabled(bool value = true) { return disabled = value, *this; }
    SemanticsProperties& mergingDescendants() { return mergesDescendants = true, *this; }
    SemanticsProperties& forPlatformView(int viewId) { return platformViewId = viewId, *this; }
    SemanticsProperties& pressedBy(std::function<void()> action) { return onPress = std::move(action), *this; }
    SemanticsProperties& editing(SemanticsTextValue value, std::function<void(const std::string&)> setValue,
                                 std::function<void(std::size_t, std::size_t)> setSelection) {
        textValue = std::move(value);
        onSetValue = std::move(setValue);
        onSetSelection = std::move(setSelection);
        return *this;
    }
};

// One node of the semantics tree the view builds after each layout. Bounds are in the view's
// logical pixels; ids stay the same for as long as the element that made the node is mounted.
struct SemanticsNode {
    int id = 0;
    SemanticsRole role = SemanticsRole::group;
    std::string name;
    Rect rect;
    bool heading = false;
    bool busy = false;
    bool disabled = false;
    bool focusable = false;  // takes keyboard focus (it or an element inside it)
    bool focused = false;    // has keyboard focus, which is also the accessibility focus
    int platformViewId = -1;
    SemanticsTextValue textValue;  // a text field's
    std::vector<SemanticsNode> children;

    bool hasAction(SemanticsAction action) const {
        switch (action) {
            case SemanticsAction::press:
                return role == SemanticsRole::button && !disabled;
            case SemanticsAction::focus:
                return focusable && !disabled;
            case SemanticsAction::setValue:
            case SemanticsAction::setSelection:
                return role == SemanticsRole::textField && !disabled;
        }
        return false;
    }
    // This node or the first descendant with the id, else null.
    const SemanticsNode* find(int nodeId) const;
    // The focused node of this subtree, else null.
    const SemanticsNode* focusedNode() const;
    bool operator==(const SemanticsNode& other) const;
};

const char* semanticsRoleName(SemanticsRole role);

}  // namespace veltrin
