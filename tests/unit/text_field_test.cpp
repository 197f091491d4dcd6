// The text field through the view's own dispatch: the pointer, the keys, typed and composed
// text, focus, and what assistive technology reads and sets.
#include <gtest/gtest.h>

#include "text_field_fixture.h"

using namespace veltrin;
using testkit::TextFieldFrame;

// Drives one text field through the view and reads the outcome from the controller, which holds
// its text and selection, and from the focus object, the cursor and the clipboard. Most tests set
// the text, show the field and then act. Typed text and keys need the field focused first, by a
// click or by requestFocus. Offsets in the controller count UTF-8 bytes, while the semantics tree
// counts characters.
TEST_F(TextFieldFrame, ClickPlacesTheCaretAndFocusesDragSelectsShiftClickExtends) {
    controller->setText("hello wide world");
    showField();
    click(at(2));
    EXPECT_EQ(controller->selection(), TextSelection::caret(2));
    EXPECT_EQ(view.focusedElement(), &line());
    EXPECT_TRUE(focus->hasFocus());
    EXPECT_EQ(backend.cursor(), Cursor::text);

    pause();
    pointer(PointerEvent::Kind::down, at(3));
    pointer(PointerEvent::Kind::move, at(8));
    EXPECT_EQ(controller->selection(), (TextSelection{3, 8}));
    // Dragging on past the field's start keeps selecting, back to the text's start.
    pointer(PointerEvent::Kind::move, {at(0).x - 40, at(0).y + 30});
    pointer(PointerEvent::Kind::up, {at(0).x - 40, at(0).y + 30});
    EXPECT_EQ(controller->selection(), (TextSelection{3, 0}));

    pause();
    click(at(1));
    pause();
    click(at(10), true);
    EXPECT_EQ(controller->selection(), (TextSelection{1, 10}));
}

TEST_F(TextFieldFrame, DoubleClickSelectsAWordAndTripleClickAll) {
    controller->setText("one two three");
    showField();
    Offset inTwo = at(5);
    click(inTwo);
    click(inTwo);
    // End offsets are exclusive: "two" fills offsets 4 to 6, so the click at 5 gives {4, 7}.
    EXPECT_EQ(controller->selection(), (TextSelection{4, 7}));
    // With no pause since the last two, this counts as the third click of one series.
    click(inTwo);
    EXPECT_EQ(controller->selection(), (TextSelection{0, 13}));
}

TEST_F(TextFieldFrame, EditingKeysAndTypedTextChangeTheController) {
    showField();
    focus->requestFocus();
    type("hello world");
    EXPECT_TRUE(key("ArrowLeft", true, true));  // Shift+Ctrl+Left: "world"
    EXPECT_EQ(controller->editor().selectedText(), "world");
    // Typing replaces the selected "world".
    type("there");
    EXPECT_EQ(controller->text(), "hello there");
    // Ctrl+Backspace deletes back to the start of the word and leaves the space before it.
    key("Backspace", false, true);
    EXPECT_EQ(controller->text(), "hello ");
    key("z", false, true);
    EXPECT_EQ(controller->text(), "hello there");
    // Shift+Ctrl+Z redoes the deletion that Ctrl+Z has just undone.
    key("z", true, true);
    EXPECT_EQ(controller->text(), "hello ");
    key("Home");
    key("ArrowRight", true);
    key("Delete");
    EXPECT_EQ(controller->text(), "ello ");
    key("a", false, true);
    key("c", false, true);
    // Ctrl+A left everything selected. End drops that selection; without it the paste would
    // replace "ello " with itself instead of doubling it.
    key("End");
    key("v", false, true);
    EXPECT_EQ(controller->text(), "ello ello ");
    key("a", false, true);
    key("x", false, true);
    EXPECT_EQ(controller->text(), "");
    EXPECT_EQ(backend.clipboardText(), "ello ello ");
}

TEST_F(TextFieldFrame, KeysTheFieldLeavesReachTheOwnerAbove) {
    showField("Find", true);
    focus->requestFocus();
    draw();
    // The field's own keys stop at it; a printable key is its even without text (the text
    // comes through the input method).
    for (const char* name : {"ArrowLeft", "Home", "Backspace", "a", "\xC3\xA9"}) EXPECT_TRUE(key(name)) << name;
    EXPECT_TRUE(keysAbove.empty());
    EXPECT_TRUE(key("Enter"));
    EXPECT_TRUE(key("Enter", true));
    EXPECT_TRUE(key("Escape"));
    EXPECT_TRUE(key("F3"));
    // The owner hears this key too, but nobody takes it, so the result is false although keysAbove
    // records it.
    EXPECT_FALSE(key("ArrowUp"));
    EXPECT_EQ(keysAbove, (std::vector<std::string>{"Enter", "Enter", "Escape", "F3", "ArrowUp"}));
    EXPECT_EQ(view.focusedElement(), &line());
    // Tab goes on to the button after it, and back.
    EXPECT_TRUE(key("Tab"));
    EXPECT_NE(view.focusedElement(), &line());
    EXPECT_FALSE(focus->hasFocus());
    EXPECT_TRUE(key("Tab", true));
    EXPECT_EQ(view.focusedElement(), &line());
}

TEST_F(TextFieldFrame, FocusRequestedBeforeTheFieldShowsWaitsForIt) {
    std::vector<bool> heard;
    focus->onFocusChange = [&](bool f) { heard.push_back(f); };
    focus->requestFocus();
    EXPECT_FALSE(focus->hasFocus());
    showField();
    EXPECT_EQ(view.focusedElement(), &line());
    EXPECT_TRUE(view.wantsTextInput());
    // Clearing the view takes the focus away, which is the false in the list. It happens here
    // while heard still exists, as the callback holds a reference to it.
    view.clear();
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
}

TEST_F(TextFieldFrame, CompositionShowsInTheTextUntilCommitted) {
    controller->setText("ab");
    showField();
    focus->requestFocus();
    key("Home");
    key("ArrowRight");
    // True marks text still being composed. It goes in at the caret, after "a", and covers offsets
    // 1 to 3.
    view.textInput({"ka", true});
    EXPECT_EQ(controller->text(), "akab");
    EXPECT_EQ(controller->value().composing, (TextRange{1, 3}));
    view.textInput({"\xE3\x81\x8B", false});
    // The commit replaces "ka" rather than adding to it. The literal is in two pieces because "b"
    // is a hex digit and would be read as part of the escape before it.
    EXPECT_EQ(controller->text(),
              "a\xE3\x81\x8B"
              "b");
    EXPECT_FALSE(controller->value().composing);
    // The input method places its window by the caret, in the view's coordinates.
    draw();
    auto caret = view.textInputCaret();
    ASSERT_TRUE(caret);
    // One byte for "a" and three for the kana put the caret at offset 4.
    EXPECT_NEAR(caret->x, at(4).x, 1.5);
    // Text goes nowhere while no field has the focus.
    view.requestFocus(nullptr);
    EXPECT_FALSE(view.textInput({"x", false}));
    EXPECT_FALSE(view.textInputCaret());
}

TEST_F(TextFieldFrame, AssistiveTechnologyReadsAndSetsValueAndSelection) {
    controller->setText("caf\xC3\xA9 au lait");
    auto field = std::make_shared<material::TextField>(controller);
    field->label = "Find in page";
    show(make<Center>(make<SizedBox>(300, -1, field)));
    const SemanticsNode* node = nullptr;
    // A std::function, so that the lambda can call itself by name for the children.
    std::function<void(const SemanticsNode&)> walk = [&](const SemanticsNode& n) {
        if (n.role == SemanticsRole::textField) node = &n;
        for (auto& c : n.children) walk(c);
    };
    walk(view.semantics());
    ASSERT_TRUE(node);
    EXPECT_EQ(node->name, "Find in page");
    EXPECT_EQ(node->textValue.text, "caf\xC3\xA9 au lait");
    // Offsets in characters: the caret after the 12 characters of 13 bytes.
    EXPECT_EQ(node->textValue.selectionExtent, 12u);
    EXPECT_TRUE(node->focusable);
    const int id = node->id;
    // Characters 3 to 4 are the "é", which is bytes 3 to 5 in the controller.
    EXPECT_TRUE(view.setSemanticsSelection(id, 3, 4));
    EXPECT_EQ(controller->editor().selectedText(), "\xC3\xA9");
    EXPECT_TRUE(view.setSemanticsValue(id, "tea"));
    EXPECT_EQ(controller->text(), "tea");
    draw();
    // Finds the node afresh, so that the check reads the tree as it is after the edit.
    walk(view.semantics());
    EXPECT_EQ(node->textValue.text, "tea");
    EXPECT_FALSE(view.performSemanticsAction(id, SemanticsAction::press));
}
