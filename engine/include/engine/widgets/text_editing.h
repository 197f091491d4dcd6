#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrin {

// A selection in a UTF-8 text, in bytes, always on character boundaries: base is where it
// started, extent where it ends (the caret). A collapsed selection is the caret alone.
struct TextSelection {
    std::size_t base = 0;
    std::size_t extent = 0;
    static TextSelection caret(std::size_t at) { return {at, at}; }
    bool collapsed() const { return base == extent; }
    std::size_t start() const { return std::min(base, extent); }
    std::size_t end() const { return std::max(base, extent); }
    bool operator==(const TextSelection&) const = default;
};

// A span of the text in bytes, start <= end.
struct TextRange {
    std::size_t start = 0;
    std::size_t end = 0;
    bool operator==(const TextRange&) const = default;
};

// What an editable line holds: its text, its selection, and the part an input method is still
// composing (shown underlined; replaced by the text it commits).
struct TextEditingValue {
    std::string text;
    TextSelection selection;
    std::optional<TextRange> composing;
    bool operator==(const TextEditingValue&) const = default;
};

// Where a caret motion goes. Left and right follow the order of the text in memory (backward
// and forward), by characters as the user sees them (a letter with its combining marks).
enum class CaretMotion { characterBackward, characterForward, wordBackward, wordForward, lineStart, lineEnd };

// The editing commands of one line of text, with undo. Knows nothing of keys, fonts or
// screens, so every platform edits alike and the commands can be tested as a table.
class TextEditor {
public:
    TextEditor() = default;
    explicit TextEditor(TextEditingValue value);

    const TextEditingValue& value() const { return value_; }
    // Replaces everything (a program filling the field): one undo step; the selection is
    // brought onto character boundaries within the text.
    void setValue(TextEditingValue value);
    void setSelection(TextSelection selection);

    // Types or pastes text over the selection (or over what is being composed). Typing
    // (pasted = false) right after typing joins the same undo step.
    void insert(std::string_view text, bool pasted = false);
    // Backspace and Delete: the selection, else one character (or one word) before or after
    // the caret.
    void deleteBackward(bool word = false);
    void deleteForward(bool word = false);
    void move(CaretMotion motion, bool extend);
    void selectAll();
    // Double-click: the word (or the run of spaces or punctuation) around a byte offset.
    void selectWordAt(std::size_t index);

    // Cut and copy give the selected text; cut removes it as one undo step.
    std::string selectedText() const;
    std::string cut();

    // An input method's text in progress, replacing the selection or the previous composition;
    // empty ends the composition and removes its text.
    void setComposing(std::string_view text);
    // What was composed stays as it is, plain text.
    void finishComposing();

    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    bool undo();
    bool redo();

    // The steps kept for undo; the oldest go first.
    static constexpr std::size_t kUndoLimit = 100;

private:
    enum class EditKind { none, typing, deletingBackward, deletingForward, other };
    void record(EditKind kind);
    void replace(TextRange range, std::string_view text);
    void eraseSelectionOr(std::size_t from, std::size_t to, EditKind kind);

    TextEditingValue value_;
    std::vector<TextEditingValue> undo_;
    std::vector<TextEditingValue> redo_;
    EditKind last_ = EditKind::none;
};

// Character and word boundaries in UTF-8 text (byte offsets), shared by the editor and the
// widgets that hit-test text.
namespace text_boundaries {
// The boundary before or after a byte offset: never inside a UTF-8 sequence, and a combining
// mark, variation selector or joined sequence stays with its base character.
std::size_t previousCharacter(std::string_view text, std::size_t index);
std::size_t nextCharacter(std::string_view text, std::size_t index);
// The start of the word before the offset and the end of the word after it, skipping the
// spaces and punctuation in between.
std::size_t previousWord(std::string_view text, std::size_t index);
std::size_t nextWord(std::string_view text, std::size_t index);
// Whether the character at a boundary belongs to a word (letters and digits of any script).
bool wordCharacterAt(std::string_view text, std::size_t index);
// The offset itself if it is on a code point boundary, else the boundary before it.
std::size_t snap(std::string_view text, std::size_t index);
// Counts code points (what assistive technology calls characters) up to a byte offset, and back.
std::size_t codePointsBefore(std::string_view text, std::size_t index);
std::size_t byteOffsetOfCodePoint(std::string_view text, std::size_t codePoints);
}  // namespace text_boundaries

}  // namespace veltrin
