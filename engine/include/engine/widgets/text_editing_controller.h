#pragma once

#include <functional>
#include <map>
#include <string>

#include "engine/widgets/text_editing.h"

namespace veltrin {

// What the owner of a text field keeps: the field edits through it, and the owner fills it,
// reads it and hears of every change (text, selection or composition). Outlives the fields
// that show it; one field at a time.
class TextEditingController {
public:
    using Listener = std::function<void()>;
    using ListenerId = int;

    explicit TextEditingController(std::string text = {});

    const std::string& text() const { return editor_.value().text; }
    const TextSelection& selection() const { return editor_.value().selection; }
    const TextEditingValue& value() const { return editor_.value(); }

    // Replaces the text, the caret at its end (one undo step).
    void setText(std::string text);
    void setSelection(TextSelection selection);
    void selectAll();

    // Hears every change; the id removes it. Listeners may remove themselves (or others)
    // while being told.
    ListenerId addListener(Listener listener);
    void removeListener(ListenerId id);

    // Runs an edit of the editor and tells the listeners if the value changed.
    void edit(const std::function<void(TextEditor&)>& change);
    const TextEditor& editor() const { return editor_; }

private:
    void notify();
    TextEditor editor_;
    std::map<ListenerId, Listener> listeners_;
    ListenerId nextId_ = 1;
};

}  // namespace veltrin
