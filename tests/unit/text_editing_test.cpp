// The editing commands of a text line, as a table of (state before, command) -> state after.
// A state is written as its text with '|' at the caret and '^' where a selection started.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/widgets/text_editing.h"
#include "engine/widgets/text_editing_controller.h"

using namespace veltrin;

namespace {

// Runs editing commands on a TextEditor and compares the text, caret and selection with an
// expected state written in the marked notation. Marked strings are parsed into a value, the
// command acts on an editor holding it, and the result is written back as a marked string, so a
// failing row shows both states in readable form. Tests after the table cover what the notation
// cannot show: the composing range, the undo limit, code point offsets and the controller's
// listeners. Positions in a text are byte offsets into UTF-8, not character counts.
TextEditingValue parse(std::string marked) {
    TextEditingValue v;
    std::size_t caret = std::string::npos, base = std::string::npos;
    // Marks are not copied into the text, so the text's size on meeting one is its offset in the
    // finished text. "a^bc|d" becomes "abcd" with base 1 and caret 3. A text that itself contains
    // '|' or '^' cannot be written this way.
    for (char c : marked) {
        if (c == '|')
            caret = v.text.size();
        else if (c == '^')
            base = v.text.size();
        else
            v.text += c;
    }
    // Without a '|' the caret goes to the end of the text.
    if (caret == std::string::npos) caret = v.text.size();
    // Without a '^' the base equals the caret, which is a collapsed selection. The base may also
    // lie after the caret, as in "a|bc^d", for a selection made backwards.
    v.selection = {base == std::string::npos ? caret : base, caret};
    return v;
}

std::string show(const TextEditingValue& v) {
    std::string out;
    // Runs one step past the last byte so that a mark at the very end is written too; the check on
    // the last line of the loop keeps that step from reading a character.
    for (std::size_t i = 0; i <= v.text.size(); ++i) {
        // A collapsed selection gets no '^', matching how the table writes a plain caret.
        if (i == v.selection.base && !v.selection.collapsed()) out += '^';
        if (i == v.selection.extent) out += '|';
        if (i < v.text.size()) out += v.text[i];
    }
    return out;
}

using Command = std::function<void(TextEditor&)>;
// The command text is only a label for the failure message; run is what acts on the editor.
struct Case {
    const char* before;
    const char* command;
    Command run;
    const char* after;
};

// Captures by copy, because the returned function is called long after these parameters are gone.
Command move(CaretMotion m, bool extend = false) {
    return [=](TextEditor& e) { e.move(m, extend); };
}
// Leaves out insert's second argument, which the paste rows pass as true. The difference matters
// for undo: typed text joins the step before it, a paste does not.
Command type(std::string text) {
    return [=](TextEditor& e) { e.insert(text); };
}

using M = CaretMotion;
// In "a^bc|d" with "type x", bytes 1 to 3 are selected and replaced, which leaves "axd" with the
// caret at 2, shown as "ax|d". Characters outside ASCII are spelled as their UTF-8 bytes. A row
// with several steps runs them in one function on the same editor, so its undo history carries
// from step to step.
const std::vector<Case> kCases = {
    // Typing replaces the selection.
    {"ab|c", "type x", type("x"), "abx|c"},
    {"a^bc|d", "type x", type("x"), "ax|d"},
    {"|", "type é", type("\xC3\xA9"), "\xC3\xA9|"},
    // Backspace and Delete take whole characters: a two-byte letter, a four-byte emoji, a
    // letter with its combining accent, a flag-less joined family.
    {"a\xC3\xA9|", "backspace", [](TextEditor& e) { e.deleteBackward(); }, "a|"},
    {"a\xF0\x9F\x98\x80|b", "backspace", [](TextEditor& e) { e.deleteBackward(); }, "a|b"},
    {"xe\xCC\x81|", "backspace", [](TextEditor& e) { e.deleteBackward(); }, "x|"},
    {"|e\xCC\x81x", "delete", [](TextEditor& e) { e.deleteForward(); }, "|x"},
    {"|\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7!", "delete", [](TextEditor& e) { e.deleteForward(); }, "|!"},
    {"|abc", "backspace at start", [](TextEditor& e) { e.deleteBackward(); }, "|abc"},
    {"abc|", "delete at end", [](TextEditor& e) { e.deleteForward(); }, "abc|"},
    {"a^bc|d", "backspace over selection", [](TextEditor& e) { e.deleteBackward(); }, "a|d"},
    {"a|bc^d", "delete over reversed selection", [](TextEditor& e) { e.deleteForward(); }, "a|d"},
    {"one two  |three", "ctrl+backspace", [](TextEditor& e) { e.deleteBackward(true); }, "one |three"},
    {"one |two three", "ctrl+delete", [](TextEditor& e) { e.deleteForward(true); }, "one | three"},
    // Caret motion by character never lands inside a sequence.
    {"a\xC3\xA9|", "left", move(M::characterBackward), "a|\xC3\xA9"},
    {"|\xF0\x9F\x98\x80", "right", move(M::characterForward), "\xF0\x9F\x98\x80|"},
    {"|", "left in empty text", move(M::characterBackward), "|"},
    // A selection collapses to its edge; with Shift it grows or shrinks.
    {"a^bc|d", "left", move(M::characterBackward), "a|bcd"},
    {"a|bc^d", "right", move(M::characterForward), "abc|d"},
    {"ab|cd", "shift+right", move(M::characterForward, true), "ab^c|d"},
    {"a^bc|d", "shift+left", move(M::characterBackward, true), "a^b|cd"},
    {"a^b|cd", "shift+left twice over base",
     [](TextEditor& e) { e.move(M::characterBackward, true), e.move(M::characterBackward, true); }, "|a^bcd"},
    // By word, and to the ends.
    {"one two| three", "ctrl+left", move(M::wordBackward), "one |two three"},
    {"one tw|o three", "ctrl+right", move(M::wordForward), "one two| three"},
    {"one, |two", "ctrl+left over punctuation", move(M::wordBackward), "|one, two"},
    {"caf\xC3\xA9 |bar", "ctrl+left over accented word", move(M::wordBackward), "|caf\xC3\xA9 bar"},
    {"ab|c", "shift+ctrl+right", move(M::wordForward, true), "ab^c|"},
    {"ab|c", "home", move(M::lineStart), "|abc"},
    {"ab|c", "shift+home", move(M::lineStart, true), "|ab^c"},
    {"a|bc", "shift+end", move(M::lineEnd, true), "a^bc|"},
    {"a|bc", "select all", [](TextEditor& e) { e.selectAll(); }, "^abc|"},
    // Double-click picks the word, or the run between words.
    {"|one two", "word at 5", [](TextEditor& e) { e.selectWordAt(5); }, "one ^two|"},
    {"|one, two", "word at 3", [](TextEditor& e) { e.selectWordAt(3); }, "one^, |two"},
    {"|one", "word past the end", [](TextEditor& e) { e.selectWordAt(9); }, "^one|"},
    // Cut removes the selection; paste replaces it.
    {"a^bc|d", "cut", [](TextEditor& e) { EXPECT_EQ(e.cut(), "bc"); }, "a|d"},
    {"a^bc|d", "paste", [](TextEditor& e) { e.insert("XY", true); }, "aXY|d"},
    // Typing coalesces into one undo step, paste is a step of its own, and undo after undo
    // walks back; redo replays.
    {"|", "type three letters, undo", [](TextEditor& e) { e.insert("a"), e.insert("b"), e.insert("c"), e.undo(); },
     "|"},
    {"x|", "type, move, type, undo",
     [](TextEditor& e) { e.insert("a"), e.move(M::lineStart, false), e.insert("b"), e.undo(); }, "|xa"},
    {"|", "type, paste, undo", [](TextEditor& e) { e.insert("a"), e.insert("PP", true), e.undo(); }, "a|"},
    {"|", "type, paste, undo twice", [](TextEditor& e) { e.insert("a"), e.insert("PP", true), e.undo(), e.undo(); },
     "|"},
    {"ab^cd|", "type over selection, undo", [](TextEditor& e) { e.insert("x"), e.undo(); }, "ab^cd|"},
    {"abc|", "backspace twice, undo", [](TextEditor& e) { e.deleteBackward(), e.deleteBackward(), e.undo(); }, "abc|"},
    {"|", "type, undo, redo", [](TextEditor& e) { e.insert("a"), e.insert("b"), e.undo(), e.redo(); }, "ab|"},
    {"|", "undo, type, redo does nothing", [](TextEditor& e) { e.insert("a"), e.undo(), e.insert("z"), e.redo(); },
     "z|"},
    {"|", "undo with nothing to undo", [](TextEditor& e) { EXPECT_FALSE(e.undo()); }, "|"},
    // An input method's composition replaces itself and is one typing step when committed.
    {"a|b", "compose, commit",
     [](TextEditor& e) { e.setComposing("k"), e.setComposing("ka"), e.insert("\xE3\x81\x8B"); }, "a\xE3\x81\x8B|b"},
    {"a|b", "compose, cancel", [](TextEditor& e) { e.setComposing("k"), e.setComposing(""); }, "a|b"},
    {"a^x|b", "compose over selection, commit, undo",
     [](TextEditor& e) { e.setComposing("k"), e.insert("K"), e.undo(); }, "a^x|b"},
    // A selection set from outside stays on character boundaries.
    {"|\xC3\xA9", "select into a sequence",
     [](TextEditor& e) {
         // The letter fills bytes 0 and 1, so offset 1 falls inside it; the caret ends up at 0,
         // the start of the letter.
         e.setSelection({1, 1});
     },
     "|\xC3\xA9"},
};

}  // namespace

TEST(TextEditing, CommandsTable) {
    for (const Case& c : kCases) {
        // A new editor for each row means undo starts with no history, which "undo with nothing to
        // undo" depends on.
        TextEditor editor(parse(c.before));
        c.run(editor);
        EXPECT_EQ(show(editor.value()), c.after) << c.before << " + " << c.command;
    }
}

TEST(TextEditing, CompositionIsMarkedUntilCommitted) {
    TextEditor editor(parse("a|b"));
    editor.setComposing("ni");
    // The two letters went in at offset 1, so the range runs from 1 up to, but not including, 3.
    EXPECT_EQ(editor.value().composing, (TextRange{1, 3}));
    EXPECT_EQ(show(editor.value()), "ani|b");
    // Inserting during a composition replaces the composed "ni" rather than following it, and ends
    // the composition.
    editor.insert("\xE4\xBD\xA0");
    EXPECT_FALSE(editor.value().composing);
    // Moving the caret keeps what was composed as plain text.
    editor.setComposing("x");
    editor.move(CaretMotion::lineStart, false);
    // The "x" was still being composed when the caret moved; it stays in the text behind the
    // committed character.
    EXPECT_EQ(show(editor.value()), "|a\xE4\xBD\xA0xb");
    EXPECT_FALSE(editor.value().composing);
}

TEST(TextEditing, UndoKeepsAtMostItsLimit) {
    TextEditor editor;
    // The true makes each insertion an undo step of its own. As plain typing they would merge into
    // one step and the limit would never be reached.
    for (std::size_t i = 0; i < TextEditor::kUndoLimit + 5; ++i) editor.insert("p", true);
    std::size_t steps = 0;
    while (editor.undo()) ++steps;
    EXPECT_EQ(steps, TextEditor::kUndoLimit);
    // Of the limit plus five steps, the five oldest were dropped, so their letters can no longer
    // be undone and remain.
    EXPECT_EQ(editor.value().text, "ppppp");
}

TEST(TextEditing, CodePointOffsetsForAssistiveTechnology) {
    // Four code points of 1, 2, 4 and 1 bytes, 8 bytes in all.
    const std::string text = "a\xC3\xA9\xF0\x9F\x98\x80z";
    // Offset 3 comes after the one-byte and the two-byte character, hence 2.
    EXPECT_EQ(text_boundaries::codePointsBefore(text, 3), 2u);
    EXPECT_EQ(text_boundaries::codePointsBefore(text, text.size()), 4u);
    // Three code points come before the "z", taking 1 + 2 + 4 = 7 bytes.
    EXPECT_EQ(text_boundaries::byteOffsetOfCodePoint(text, 3), 7u);
    // An index past the last code point gives the end of the text instead of failing.
    EXPECT_EQ(text_boundaries::byteOffsetOfCodePoint(text, 99), text.size());
}

TEST(TextEditingController, OwnerFillsReadsAndHearsChanges) {
    TextEditingController controller("old");
    int heard = 0;
    auto id = controller.addListener([&] { ++heard; });
    controller.setText("find me");
    controller.selectAll();
    EXPECT_EQ(controller.text(), "find me");
    EXPECT_EQ(controller.selection(), (TextSelection{0, 7}));
    // One call for setText and one for selectAll.
    EXPECT_EQ(heard, 2);
    // No change, no call.
    controller.selectAll();
    EXPECT_EQ(heard, 2);
    // The whole text is still selected here, so the insertion replaces all of it, and the edit is
    // heard as one change.
    controller.edit([](TextEditor& e) { e.insert("x"); });
    EXPECT_EQ(controller.text(), "x");
    EXPECT_EQ(heard, 3);
    controller.removeListener(id);
    controller.setText("y");
    EXPECT_EQ(heard, 3);
}

TEST(TextEditingController, ListenerMayRemoveAnotherWhileTold) {
    TextEditingController controller;
    int second = 0;
    // Declared before the first listener because that lambda captures it by reference. It gets its
    // real value from the second addListener, before setText causes any call.
    TextEditingController::ListenerId secondId = 0;
    controller.addListener([&] { controller.removeListener(secondId); });
    secondId = controller.addListener([&] { ++second; });
    controller.setText("a");
    // Listeners are told in the order they were added, and a removal counts at once: the first
    // takes the second out during the same round, so the second is not called even for that
    // change.
    EXPECT_EQ(second, 0);
}
