// Find in page in the shell: Ctrl+F opens the bar over the page with its field focused, typing
// searches, the bar says what the page found, Enter and F3 move, Esc and Close end it and give
// the keyboard back to the page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_harness.h"
#include "temporary_config.h"
#include "tree_queries.h"

using namespace veltrin;
using testkit::AppHarness;
using testkit::RecordedCall;
using testkit::TemporaryConfig;

namespace {

class ShellFind : public testing::Test {
protected:
    void SetUp() override {
        app_.start();
        web().sendLoadingState("navigationCompleted");
        app_.engine().pump();
    }

    testkit::FakeWebView& web() { return app_.fakes().webView; }
    std::vector<RecordedCall> callsOf(const std::string& method) {
        std::vector<RecordedCall> out;
        for (auto& call : web().calls)
            if (call.method == method) out.push_back(call);
        return out;
    }
    bool press(const std::string& name, bool control = false, bool shift = false) {
        KeyEvent event;
        event.name = name;
        event.control = control;
        event.shift = shift;
        if (name == "Enter") event.key = Key::enter;
        if (name == "Escape") event.key = Key::escape;
        const bool used = app_.view().handleKey(event);
        app_.engine().pump();
        return used;
    }
    void type(const std::string& text) {
        EXPECT_TRUE(app_.view().textInput({text, false})) << "the field has the keyboard";
        app_.engine().pump();
    }
    void found(const std::string& text, int matches, int active) {
        web().sendEvent("find_results", {{"text", text}, {"matches", matches}, {"activeMatch", active}});
        app_.engine().pump();
    }
    // The bar shows while its field's node is in the semantics tree.
    const SemanticsNode* field() {
        std::function<const SemanticsNode*(const SemanticsNode&)> walk = [&](const SemanticsNode& n) {
            if (n.role == SemanticsRole::textField && n.name == "Find in page") return &n;
            for (const auto& c : n.children)
                if (const SemanticsNode* hit = walk(c)) return hit;
            return static_cast<const SemanticsNode*>(nullptr);
        };
        app_.engine().drawFrame();
        return walk(app_.view().semantics());
    }
    bool shows(const std::string& text) { return testkit::findText(app_.view(), text) != nullptr; }

    TemporaryConfig config_;
    AppHarness app_{VELTRIN_BUNDLE_DIR};
};

TEST_F(ShellFind, TypingSearchesTheBarSaysWhatWasFoundAndEnterMoves) {
    EXPECT_EQ(field(), nullptr);
    EXPECT_TRUE(press("f", true));
    const SemanticsNode* opened = field();
    ASSERT_NE(opened, nullptr) << "Ctrl+F opens the bar";
    EXPECT_TRUE(opened->focused) << "with the keyboard in its field";

    type("order");
    auto finds = callsOf("find");
    ASSERT_FALSE(finds.empty());
    EXPECT_EQ(finds.back().arguments["text"], "order");
    EXPECT_EQ(finds.back().arguments.value("caseSensitive", true), false) << "case-insensitive";

    found("order", 17, 3);
    EXPECT_TRUE(shows("3 of 17"));
    found("orde", 20, 1);  // a late answer for an earlier text says nothing
    EXPECT_TRUE(shows("3 of 17"));

    EXPECT_TRUE(press("Enter"));
    EXPECT_TRUE(press("Enter", false, true));
    EXPECT_TRUE(press("F3"));
    EXPECT_TRUE(press("F3", false, true));
    EXPECT_TRUE(press("g", true));
    const auto moves = callsOf("findNext");
    ASSERT_EQ(moves.size(), 5u);
    const bool expected[] = {true, false, true, false, true};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(moves[i].arguments["forward"], expected[i]) << i;

    found("order", 0, 0);
    EXPECT_TRUE(shows("No results"));
}

TEST_F(ShellFind, EscClosesEndsTheSearchAndTheNextOpeningOffersTheLastText) {
    press("f", true);
    type("invoice");
    found("invoice", 2, 1);
    EXPECT_TRUE(press("Escape"));
    EXPECT_EQ(field(), nullptr) << "Esc closes the bar";
    EXPECT_EQ(callsOf("stopFind").size(), 1u) << "and ends the search, highlights and all";

    press("f", true);
    const SemanticsNode* again = field();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->textValue.text, "invoice");
    EXPECT_EQ(again->textValue.selectionBase, 0u) << "selected, so typing replaces it";
    EXPECT_EQ(again->textValue.selectionExtent, 7u);
    type("x");
    EXPECT_EQ(callsOf("find").back().arguments["text"], "x");
}

// Ctrl+F offers what the page has selected instead of the last search (its first line, trimmed),
// selected and searched at once; F3 keeps searching the last text, and a selection that is only
// the last search's match in another case changes nothing.
TEST_F(ShellFind, CtrlFOffersThePagesSelectionAndF3KeepsTheLastSearch) {
    press("f", true);
    type("invoice");
    press("Escape");

    web().selection = "  Consignment 1042\nleft the depot";
    press("f", true);
    const SemanticsNode* offered = field();
    ASSERT_NE(offered, nullptr);
    EXPECT_EQ(offered->textValue.text, "Consignment 1042");
    EXPECT_EQ(offered->textValue.selectionBase, 0u);
    EXPECT_EQ(offered->textValue.selectionExtent, 16u);
    ASSERT_FALSE(callsOf("find").empty());
    EXPECT_EQ(callsOf("find").back().arguments["text"], "Consignment 1042") << "searched at once";
    press("Escape");

    web().selection = "Something else";
    const std::size_t finds = callsOf("find").size();
    press("F3");
    EXPECT_EQ(field()->textValue.text, "Consignment 1042") << "F3 goes on with the last search";
    EXPECT_EQ(callsOf("find").size(), finds + 1);
    EXPECT_EQ(callsOf("find").back().arguments["text"], "Consignment 1042");
    press("Escape");

    web().selection = "CONSIGNMENT 1042";
    press("f", true);
    EXPECT_EQ(field()->textValue.text, "Consignment 1042") << "the match itself, in another case";

    // Typed before the page answered (a busy page): the typing wins.
    press("Escape");
    web().selection = "Depot";
    web().holdSelection = true;
    press("f", true);
    type("x");
    web().answerSelection();
    app_.engine().pump();
    EXPECT_EQ(field()->textValue.text, "x");
}

// F3 with the bar closed opens it on the last search's first match, not the one after it, and
// opening the bar again asks the page nothing until the user moves.
TEST_F(ShellFind, F3WithTheBarClosedOpensItOnTheFirstMatch) {
    press("f", true);
    type("invoice");
    press("Escape");
    const std::size_t finds = callsOf("find").size();
    press("f", true);
    EXPECT_EQ(callsOf("find").size(), finds) << "opening again searches nothing by itself";
    press("Escape");

    EXPECT_TRUE(press("F3"));
    ASSERT_NE(field(), nullptr) << "F3 opens the bar";
    ASSERT_EQ(callsOf("find").size(), finds + 1);
    EXPECT_EQ(callsOf("find").back().arguments["text"], "invoice");
    EXPECT_TRUE(callsOf("findNext").empty()) << "the first match, not the second";
    press("F3");
    EXPECT_EQ(callsOf("findNext").size(), 1u);
}

TEST_F(ShellFind, NothingToFindOverTheErrorViewAndTheOtherKeysStillWork) {
    web().sendEvent("load_failed", {{"url", "https://erp.example.com/"}, {"kind", "timeout"}, {"message", "slow"}});
    app_.engine().pump();
    press("f", true);
    EXPECT_EQ(field(), nullptr) << "no bar over the error view";

    web().sendLoadingState("navigationCompleted");
    app_.engine().pump();
    press("f", true);
    ASSERT_NE(field(), nullptr);
    const std::size_t backs = callsOf("goBack").size();
    press("ArrowLeft", false);  // the field's own key: the caret moves, the page does not go back
    EXPECT_EQ(callsOf("goBack").size(), backs);
    KeyEvent back;
    back.name = "ArrowLeft";
    back.alt = true;
    app_.view().handleKey(back);
    app_.engine().pump();
    EXPECT_EQ(callsOf("goBack").size(), backs + 1) << "Alt+Left still goes back with the bar open";
    EXPECT_NE(field(), nullptr);
}

}  // namespace
