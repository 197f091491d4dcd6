/*
 * Wraps a TextEditor so that changes made through edit() reach the listeners. edit() compares the
 * value before and after the change and calls notify() only when they differ, so a call without
 * effect stays silent.
 */
#include "engine/widgets/text_editing_controller.h"

#include <utility>
#include <vector>

namespace veltrin {

TextEditingController::TextEditingController(std::string text) {
    // The length is read before the string is moved from.
    const std::size_t end = text.size();
    editor_ = TextEditor(TextEditingValue{std::move(text), TextSelection::caret(end), std::nullopt});
}

void TextEditingController::setText(std::string text) {
    edit([&](TextEditor& e) {
        const std::size_t end = text.size();
        e.setValue({std::move(text), TextSelection::caret(end), std::nullopt});
    });
}

void TextEditingController::setSelection(TextSelection selection) {
    edit([&](TextEditor& e) { e.setSelection(selection); });
}

void TextEditingController::selectAll() {
    edit([](TextEditor& e) { e.selectAll(); });
}

TextEditingController::ListenerId TextEditingController::addListener(Listener listener) {
    listeners_[nextId_] = std::move(listener);
    return nextId_++;
}

void TextEditingController::removeListener(ListenerId id) { listeners_.erase(id); }

void TextEditingController::edit(const std::function<void(TextEditor&)>& change) {
    TextEditingValue before = editor_.value();
    change(editor_);
    if (editor_.value() != before) notify();
}

void TextEditingController::notify() {
    // Works from a copy of the ids because a listener may add or remove listeners. One added
    // during the round waits for the next change.
    std::vector<ListenerId> ids;
    ids.reserve(listeners_.size());
    for (auto& entry : listeners_) ids.push_back(entry.first);
    for (ListenerId id : ids) {
        auto it = listeners_.find(id);
        if (it == listeners_.end()) continue;  // removed by an earlier listener
        // A copy, so that a listener that removes itself does not destroy the function while it
        // runs.
        Listener listener = it->second;
        listener();
    }
}

}  // namespace veltrin
