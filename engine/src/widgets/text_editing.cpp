/*
 * Edits a text value in a fixed order: record() saves the whole value for undo, replace() splices
 * the bytes and sets the caret, and last_ keeps the kind of edit so that the next record() can
 * tell whether it continues the same step. Offsets are byte positions in value_.text, and
 * selections handed in from outside are snapped to boundaries before they are stored. Moving the
 * caret, selecting and undoing set last_ to none, which ends the running step. Text being composed
 * already sits in the text, with its range held in value_.composing until finishComposing() drops
 * the range.
 */
#include <utility>

#include "engine/widgets/text_editing.h"

namespace veltrin {

namespace tb = text_boundaries;

namespace {

TextSelection snapped(std::string_view text, TextSelection s) {
    return {tb::snap(text, s.base), tb::snap(text, s.extent)};
}

}  // namespace

TextEditor::TextEditor(TextEditingValue value) : value_(std::move(value)) {
    value_.selection = snapped(value_.text, value_.selection);
    value_.composing.reset();
}

// Has to run before value_ changes, since it stores the value as it stands. Typing three letters
// in a row calls it three times but pushes once, so one undo removes all three. A new step also
// empties redo_, because the undone values no longer follow from the current text.
void TextEditor::record(EditKind kind) {
    // Repeats of the same kind of edit (typing a word, holding Backspace) undo as one step.
    if (kind != EditKind::other && kind == last_) return;
    undo_.push_back(value_);
    if (undo_.size() > kUndoLimit) undo_.erase(undo_.begin());
    redo_.clear();
    last_ = kind;
}

void TextEditor::setValue(TextEditingValue value) {
    value.selection = snapped(value.text, value.selection);
    value.composing.reset();
    if (value == value_) return;
    record(EditKind::other);
    value_ = std::move(value);
    // Typing right after this starts a step of its own.
    last_ = EditKind::none;
}

void TextEditor::setSelection(TextSelection selection) {
    value_.selection = snapped(value_.text, selection);
    last_ = EditKind::none;
}

// Leaves composing alone, so callers must set or clear that range themselves. Replacing 1..3 of
// "hello" with "EY" gives "hEYlo" with the caret at 3.
void TextEditor::replace(TextRange range, std::string_view text) {
    value_.text.replace(range.start, range.end - range.start, text);
    value_.selection = TextSelection::caret(range.start + text.size());
}

void TextEditor::insert(std::string_view text, bool pasted) {
    // Text being composed is what gets replaced, if there is some. With a collapsed selection no
    // step is recorded for it, because setComposing() recorded one when the composition began.
    TextRange range = value_.composing.value_or(TextRange{value_.selection.start(), value_.selection.end()});
    // Typing over a selection starts a step of its own: undo brings the selection back.
    if (pasted || !value_.selection.collapsed())
        record(EditKind::other);
    else if (!value_.composing)
        record(EditKind::typing);
    value_.composing.reset();
    replace(range, text);
    // Letters typed after replacing a selection join that step; a paste stays a step by itself.
    last_ = pasted ? EditKind::none : EditKind::typing;
}

void TextEditor::eraseSelectionOr(std::size_t from, std::size_t to, EditKind kind) {
    if (!value_.selection.collapsed()) {
        record(EditKind::other);
        replace({value_.selection.start(), value_.selection.end()}, {});
        last_ = EditKind::none;
        return;
    }
    // At the edge of the text there is nothing to delete, and leaving before record() avoids an
    // undo step that changes nothing.
    if (from == to) return;
    record(kind);
    replace({from, to}, {});
}

void TextEditor::deleteBackward(bool word) {
    finishComposing();
    std::size_t caret = value_.selection.extent;
    std::size_t from = word ? tb::previousWord(value_.text, caret) : tb::previousCharacter(value_.text, caret);
    eraseSelectionOr(from, caret, word ? EditKind::other : EditKind::deletingBackward);
}

void TextEditor::deleteForward(bool word) {
    finishComposing();
    std::size_t caret = value_.selection.extent;
    std::size_t to = word ? tb::nextWord(value_.text, caret) : tb::nextCharacter(value_.text, caret);
    eraseSelectionOr(caret, to, word ? EditKind::other : EditKind::deletingForward);
}

void TextEditor::move(CaretMotion motion, bool extend) {
    finishComposing();
    const std::string& text = value_.text;
    TextSelection& s = value_.selection;
    const std::size_t caret = s.extent;
    // Worked out in full before s is overwritten, since the lambda reads s by reference. Line
    // start and end mean those of the whole text.
    const std::size_t target = [&]() -> std::size_t {
        switch (motion) {
            case CaretMotion::characterBackward:
                // A selection collapses to its edge rather than moving past it.
                return !extend && !s.collapsed() ? s.start() : tb::previousCharacter(text, caret);
            case CaretMotion::characterForward:
                return !extend && !s.collapsed() ? s.end() : tb::nextCharacter(text, caret);
            case CaretMotion::wordBackward:
                return tb::previousWord(text, caret);
            case CaretMotion::wordForward:
                return tb::nextWord(text, caret);
            case CaretMotion::lineStart:
                return 0;
            case CaretMotion::lineEnd:
                return text.size();
        }
        return caret;
    }();
    s = extend ? TextSelection{s.base, target} : TextSelection::caret(target);
    last_ = EditKind::none;
}

void TextEditor::selectAll() {
    finishComposing();
    value_.selection = {0, value_.text.size()};
    last_ = EditKind::none;
}

// In "foo, bar", index 3 selects 3..5, the comma and the space. Index 8 is the end, so it steps
// back to the last letter and selects 5..8.
void TextEditor::selectWordAt(std::size_t index) {
    finishComposing();
    const std::string& text = value_.text;
    index = tb::snap(text, index);
    if (index >= text.size()) index = tb::previousCharacter(text, text.size());
    // The word around it, or the run of spaces and punctuation around it.
    const bool word = tb::wordCharacterAt(text, index);
    std::size_t start = index, end = index;
    while (start > 0 && tb::wordCharacterAt(text, tb::previousCharacter(text, start)) == word)
        start = tb::previousCharacter(text, start);
    while (end < text.size() && tb::wordCharacterAt(text, end) == word) end = tb::nextCharacter(text, end);
    value_.selection = {start, end};
    last_ = EditKind::none;
}

std::string TextEditor::selectedText() const {
    const TextSelection& s = value_.selection;
    return value_.text.substr(s.start(), s.end() - s.start());
}

std::string TextEditor::cut() {
    std::string text = selectedText();
    // The empty range 0..0 means that only the selection can be erased here.
    if (!text.empty()) eraseSelectionOr(0, 0, EditKind::other);
    return text;
}

// Each call replaces the text of the call before: with the caret at 2, "k" composes 2..3 and then
// "ka" composes 2..4. Empty text removes the composed text and ends the composition.
void TextEditor::setComposing(std::string_view text) {
    if (!value_.composing) {
        if (text.empty()) return;
        record(EditKind::typing);
    }
    TextRange range = value_.composing.value_or(TextRange{value_.selection.start(), value_.selection.end()});
    replace(range, text);
    if (text.empty())
        value_.composing.reset();
    else
        value_.composing = TextRange{range.start, range.start + text.size()};
    last_ = EditKind::typing;
}

void TextEditor::finishComposing() { value_.composing.reset(); }

bool TextEditor::undo() {
    if (undo_.empty()) return false;
    // The current value moves to the other stack as the saved one takes its place, so redo() can
    // return to it.
    redo_.push_back(std::exchange(value_, std::move(undo_.back())));
    undo_.pop_back();
    last_ = EditKind::none;
    return true;
}

bool TextEditor::redo() {
    if (redo_.empty()) return false;
    // Pushed directly, not through record(), which would clear the steps still left to redo.
    undo_.push_back(std::exchange(value_, std::move(redo_.back())));
    redo_.pop_back();
    last_ = EditKind::none;
    return true;
}

}  // namespace veltrin
