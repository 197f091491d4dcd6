// The semantics tree the view builds for assistive technology: roles, names, bounds, focus,
// actions and announcements, from the basic and Material widgets.
#include <gtest/gtest.h>

#include "engine/headless.h"
#include "engine/material/material.h"
#include "engine/widgets/basic.h"
#include "headless_frame.h"

using namespace veltrin;

namespace {

// Drives widgets through a headless frame and checks the semantics tree that results. Each test
// shows widgets, sends keys, pointer moves, time or semantics actions, draws, and then reads the
// tree from the view and the updates and announcements recorded by the backend. nodes() and
// named() return pointers into the view's tree, so nodes are looked up again after a draw, and
// only ids and rectangles are kept across one.
struct SemanticsFrame : testkit::HeadlessFrame<> {
    // Draws after the key so that the checks that follow see the tree with the key's effect in it.
    void key(Key k, bool shift = false) {
        view.handleKey({k, shift, true});
        draw();
    }
    // Every node below the root, in tree (reading) order.
    std::vector<const SemanticsNode*> nodes() const {
        std::vector<const SemanticsNode*> out;
        // A std::function, because the lambda calls itself by name. Each node is listed before its
        // children, and the root is not listed at all.
        std::function<void(const SemanticsNode&)> walk = [&](const SemanticsNode& n) {
            for (const auto& c : n.children) {
                out.push_back(&c);
                walk(c);
            }
        };
        walk(view.semantics());
        return out;
    }
    // Gives the first match in reading order, or nullptr if no node has the name.
    const SemanticsNode* named(const std::string& name) const {
        for (const auto* n : nodes())
            if (n->name == name) return n;
        return nullptr;
    }
};

}  // namespace

TEST_F(SemanticsFrame, WidgetsMakeNodesWithRolesNamesAndBoundsInReadingOrder) {
    int backPresses = 0;
    auto buttons =
        row({make<material::IconButton>(Icons::arrow_back, Color(0xFF000000), "Back", [&] { ++backPresses; }),
             make<material::FilledButton>("Retry", [] {})},
            CrossAxisAlignment::center, MainAxisSize::min);
    // The column holds one widget for each way into the tree, and two that must add nothing: the
    // image without a description, and the Text inside the heading, which merges its descendants.
    show(column({make<AssetImage>("missing.png", 20, "Company logo"), make<AssetImage>("missing.png", 20),
                 make<Text>("Plain words", TextStyle{}),
                 make<Semantics>(SemanticsProperties(SemanticsRole::text).asHeading().mergingDescendants(),
                                 make<Text>("A heading", TextStyle{})),
                 buttons, material::linearProgressIndicator(4, Color(0xFF00FF00), Color(0xFF0000FF)),
                 make<SizedBox>(300, 100, make<PlatformView>(7))},
                MainAxisSize::min));

    struct Expected {
        SemanticsRole role;
        std::string name;
        bool heading, busy;
    };
    // The undescribed image is decoration; the buttons' icon and label make no nodes of their own.
    std::vector<Expected> expected{
        {SemanticsRole::image, "Company logo", false, false}, {SemanticsRole::text, "Plain words", false, false},
        {SemanticsRole::text, "A heading", true, false},      {SemanticsRole::button, "Back", false, false},
        {SemanticsRole::button, "Retry", false, false},       {SemanticsRole::progress, "", false, true},
        {SemanticsRole::platformView, "", false, false}};
    auto all = nodes();
    // The loop below indexes all by the length of expected, so a wrong count has to stop the test
    // here.
    ASSERT_EQ(all.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(all[i]->role, expected[i].role);
        EXPECT_EQ(all[i]->name, expected[i].name);
        EXPECT_EQ(all[i]->heading, expected[i].heading);
        EXPECT_EQ(all[i]->busy, expected[i].busy);
        EXPECT_TRUE(all[i]->children.empty());
    }
    EXPECT_EQ(all[6]->platformViewId, 7);
    // Index 6 is the platform view, the last widget in the column. Its node must have the same box
    // that the backend was given for view 7.
    EXPECT_EQ(all[6]->rect, (*backend.platformViews().at(7)));
    // A node's bounds are its widget's box in the view.
    const auto* back = named("Back");
    EXPECT_EQ(back->rect.width, material::IconButton::kSize);
    EXPECT_EQ(back->rect.height, material::IconButton::kSize);
    EXPECT_TRUE(back->focusable && back->hasAction(SemanticsAction::press));
    EXPECT_FALSE(named("Plain words")->focusable);
    EXPECT_FALSE(named("Plain words")->hasAction(SemanticsAction::press));

    // The result tells whether the action was carried out. The button accepts it and its callback
    // runs once; plain text and an id that no node has are both refused.
    EXPECT_TRUE(view.performSemanticsAction(back->id, SemanticsAction::press));
    EXPECT_EQ(backPresses, 1);
    EXPECT_FALSE(view.performSemanticsAction(named("Plain words")->id, SemanticsAction::press));
    EXPECT_FALSE(view.performSemanticsAction(12345, SemanticsAction::press));
}

TEST_F(SemanticsFrame, ButtonsWithoutActionAreDisabledAndRefuseToBePressed) {
    // A null callback is what marks a button as having no action.
    show(row({make<material::FilledButton>("Save", nullptr),
              make<material::IconButton>(Icons::refresh, Color(0xFF000000), "Refresh", nullptr)}));
    for (const char* name : {"Save", "Refresh"}) {
        const auto* node = named(name);
        ASSERT_NE(node, nullptr) << name;
        EXPECT_TRUE(node->disabled) << name;
        EXPECT_FALSE(view.performSemanticsAction(node->id, SemanticsAction::press)) << name;
    }
}

TEST_F(SemanticsFrame, KeyboardFocusAndAccessibilityFocusAreTheSame) {
    int pressedB = 0;
    show(row({make<material::IconButton>(Icons::arrow_back, Color(0xFF000000), "A", [] {}),
              make<material::IconButton>(Icons::refresh, Color(0xFF000000), "B", [&] { ++pressedB; }),
              make<material::FilledButton>("C", [] {})}));
    EXPECT_EQ(view.semantics().focusedNode(), nullptr);
    // The backend's count only grows, so the test compares it with a value taken before the key.
    int updates = backend.semanticsUpdates();

    key(Key::tab);
    ASSERT_NE(view.semantics().focusedNode(), nullptr);
    EXPECT_EQ(view.semantics().focusedNode()->name, "A");
    EXPECT_GT(backend.semanticsUpdates(), updates) << "the platform hears of the focus change";
    // Shift+Tab on the first button wraps round to the last, from A to C.
    key(Key::tab, true);
    EXPECT_EQ(view.semantics().focusedNode()->name, "C");

    // Focus asked for by assistive technology is keyboard focus: Enter presses that button.
    EXPECT_TRUE(view.performSemanticsAction(named("B")->id, SemanticsAction::focus));
    draw();
    EXPECT_EQ(view.semantics().focusedNode()->name, "B");
    key(Key::enter);
    EXPECT_EQ(pressedB, 1);
    // Tab goes on from B, where the semantics action put the focus, and so reaches C.
    key(Key::tab);
    EXPECT_EQ(view.semantics().focusedNode()->name, "C");
    key(Key::escape);
    EXPECT_EQ(view.semantics().focusedNode(), nullptr);
    // Only one node is ever focused, never its ancestors.
    key(Key::tab);
    // Escape cleared the focus, so this Tab sets it anew before the focused nodes are counted.
    int focused = 0;
    for (const auto* n : nodes()) focused += n->focused ? 1 : 0;
    EXPECT_EQ(focused, 1);
    EXPECT_FALSE(view.semantics().focused);
}

TEST_F(SemanticsFrame, NodeIdsStayAcrossRebuildsAndTooltipsAddNoNodes) {
    show(make<Center>(make<material::IconButton>(Icons::refresh, Color(0xFF000000), "Refresh", [] {})));
    // The id and box are copied, as the node itself may be replaced when the button is rebuilt.
    const int id = named("Refresh")->id;
    const Rect rect = named("Refresh")->rect;
    // Hovering rebuilds the button and, after a while, shows its tooltip in the overlay.
    view.handlePointer({PointerEvent::Kind::move, rect.center()});
    draw();
    // Goes 10 ms past the wait so that the tooltip's timer is surely due.
    loop.advance(material::kTooltipWait + Milliseconds(10));
    draw();
    int tooltipTexts = 0;
    // Searches the widgets, not the semantics. Without proof that the tooltip is on screen, the
    // check for a single node would also pass if no tooltip had ever appeared.
    view.visitAll([&](Element& e) {
        if (auto* t = dynamic_cast<const Text*>(&e.widget()); t && t->text == "Refresh") ++tooltipTexts;
    });
    ASSERT_EQ(tooltipTexts, 1) << "the tooltip is showing";
    ASSERT_NE(named("Refresh"), nullptr);
    EXPECT_EQ(named("Refresh")->id, id);
    EXPECT_EQ(nodes().size(), 1u) << "the tooltip repeats the button's name and is left out";
}

TEST_F(SemanticsFrame, NoticesAreStatusNodesAnnouncedOnceEach) {
    show(make<material::Scaffold>(make<Text>("Body", TextStyle{})));
    // The state is reached by walking the live elements, because the test has no other handle on
    // it; the result stays nullptr if no scaffold was built.
    auto* scaffold = [&]() -> material::ScaffoldState* {
        material::ScaffoldState* found = nullptr;
        view.visitAll([&](Element& e) {
            if (auto* se = dynamic_cast<StatefulElement*>(&e))
                if (auto* s = dynamic_cast<material::ScaffoldState*>(&se->state())) found = s;
        });
        return found;
    }();
    ASSERT_NE(scaffold, nullptr);
    scaffold->showNotice("Saved one");
    // Both notices are asked for at once, but one is shown at a time: the second waits until the
    // first has had its full duration.
    scaffold->showNotice("Saved two");
    draw();
    // The second draw shows the same notice again, and the list of announcements must still have
    // one entry.
    draw();
    const auto* status = named("Saved one");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->role, SemanticsRole::status);
    EXPECT_TRUE(status->children.empty()) << "its text is its name, not a node of its own";
    // Reading order: the page body, then the notice.
    EXPECT_EQ(nodes().front()->name, "Body");
    // Compares addresses, which works because nothing is drawn between the two lookups.
    EXPECT_EQ(nodes().back(), status);
    EXPECT_EQ(backend.announcements(), (std::vector<std::string>{"Saved one"}));

    // The first notice runs out and the second takes its place, which adds one announcement to the
    // list.
    loop.advance(material::ScaffoldState::kNoticeDuration);
    draw();
    EXPECT_NE(named("Saved two"), nullptr);
    EXPECT_EQ(backend.announcements(), (std::vector<std::string>{"Saved one", "Saved two"}));
    // Nothing is waiting any more, so the status node goes and the list stays at two.
    loop.advance(material::ScaffoldState::kNoticeDuration);
    draw();
    EXPECT_EQ(named("Saved two"), nullptr);
    EXPECT_EQ(backend.announcements().size(), 2u) << "a notice that goes is not announced";
}
