// The accessibility layers' portable half: what changed from one semantics tree to the next,
// and the index their objects ask (parents, places, status texts).
#include <gtest/gtest.h>

#include "widgets/semantics_mirror.h"

using namespace veltrin;

namespace {

// Builds small semantics trees by hand, gives them to a SemanticsMirror one after another, and
// checks both the changes an update returns and what the index answers afterwards. The helpers
// return fresh trees by value, so a test can alter one node of a copy and hand it over as the next
// tree. A result is relative to the tree given just before it, so the order of the updates inside
// a test matters. Node ids carry identity from tree to tree, while places are counted among the
// children of one parent.
SemanticsNode node(int id, SemanticsRole role, std::string name, std::vector<SemanticsNode> children = {}) {
    SemanticsNode n;
    n.id = id;
    n.role = role;
    n.name = std::move(name);
    // The top edge comes from the id alone, so node 3 sits at y 30 under whichever parent it
    // hangs. Reordering or reparenting therefore leaves the rect as it was.
    n.rect = {0, static_cast<double>(id) * 10, 100, 10};
    n.children = std::move(children);
    return n;
}

// The view with a toolbar (a Back and a Refresh button) and the page.
SemanticsNode shell() {
    // The ids run 0 to 4 in depth-first order, and the expected lists in the tests are written
    // against them: 1 and 4 hang under the root, 2 and 3 under the toolbar.
    return node(0, SemanticsRole::group, "",
                {node(1, SemanticsRole::group, "toolbar",
                      {node(2, SemanticsRole::button, "Back"), node(3, SemanticsRole::button, "Refresh")}),
                 node(4, SemanticsRole::platformView, "page")});
}

// The path holds child positions, not ids: in shell(), {0, 1} takes the root's first child and
// then its second, which is node 3. A position that does not exist throws from at(). The reference
// points into the given tree, so it must not be kept once a children vector on its path is
// changed.
SemanticsNode& child(SemanticsNode& tree, std::initializer_list<int> path) {
    SemanticsNode* n = &tree;
    for (int i : path) n = &n->children.at(static_cast<std::size_t>(i));
    return *n;
}

using Child = SemanticsChanges::Child;

TEST(SemanticsMirror, TheFirstTreeIsAllNewAndTheIndexAnswers) {
    SemanticsMirror mirror;
    const SemanticsChanges first = mirror.update(shell());
    EXPECT_TRUE(first.structureChanged);
    // A Child reads as parent id, place, node id. Only the top of a new subtree is listed: 2 and 3
    // arrive with their new parent 1 and get no entries of their own.
    EXPECT_EQ(first.added, (std::vector<Child>{{0, 0, 1}, {0, 1, 4}}));
    EXPECT_TRUE(first.gone.empty());

    EXPECT_EQ(mirror.node(3)->name, "Refresh");
    // Comparing addresses shows that the index points into the tree the mirror holds, not at a
    // copy of the node.
    EXPECT_EQ(mirror.node(0), &mirror.root());
    EXPECT_EQ(mirror.node(99), nullptr);
    EXPECT_EQ(mirror.parentOf(3), 1);
    EXPECT_EQ(mirror.parentOf(1), 0);
    EXPECT_EQ(mirror.indexInParent(3), 1);
    EXPECT_EQ(mirror.indexInParent(4), 1);
    // The root has no parent and 99 is not in the tree; both are answered with -1.
    EXPECT_EQ(mirror.indexInParent(0), -1);
    EXPECT_EQ(mirror.indexInParent(99), -1);
    EXPECT_FALSE(mirror.perform(2, SemanticsAction::press)) << "no view to act on";
}

TEST(SemanticsMirror, TheSameTreeAgainChangesNothing) {
    SemanticsMirror mirror;
    (void)mirror.update(shell());
    // This is a second tree built from scratch, so finding no change has to come from comparing
    // contents, not addresses.
    const SemanticsChanges again = mirror.update(shell());
    EXPECT_FALSE(again.structureChanged);
    EXPECT_TRUE(again.added.empty() && again.removed.empty() && again.gone.empty());
    EXPECT_TRUE(again.renamed.empty() && again.moved.empty() && again.focusChanged.empty());
    EXPECT_FALSE(again.focusMovedTo);
}

// Each change of one node is reported once, as what it is, and nothing else is.
TEST(SemanticsMirror, EachChangeOfANodeIsReportedAsWhatItIs) {
    struct Case {
        const char* name;
        std::function<void(SemanticsNode&)> change;
        // A pointer to member names the one list a case should fill, so the same loop can also
        // check that the other lists stay empty.
        std::vector<int> SemanticsChanges::*list;
    };
    const Case cases[] = {
        {"renamed",
         [](SemanticsNode& t) {
             child(t, {0, 1}).name = "Reload";
         },
         &SemanticsChanges::renamed},
        {"disabled",
         [](SemanticsNode& t) {
             child(t, {0, 0}).disabled = true;
         },
         &SemanticsChanges::enabledChanged},
        {"busy", [](SemanticsNode& t) { child(t, {1}).busy = true; }, &SemanticsChanges::busyChanged},
        {"moved", [](SemanticsNode& t) { child(t, {1}).rect.y += 5; }, &SemanticsChanges::moved},
        {"focused",
         [](SemanticsNode& t) {
             child(t, {0, 1}).focused = true;
         },
         &SemanticsChanges::focusChanged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new mirror for each case keeps one case's alteration from showing up as a change in
        // the next.
        SemanticsMirror mirror;
        (void)mirror.update(shell());
        SemanticsNode next = shell();
        c.change(next);
        const SemanticsChanges changes = mirror.update(next);
        for (auto list : {&SemanticsChanges::renamed, &SemanticsChanges::enabledChanged, &SemanticsChanges::busyChanged,
                          &SemanticsChanges::moved, &SemanticsChanges::focusChanged}) {
            // For "busy", busyChanged must hold one entry and the other four lists none.
            const std::size_t expected = list == c.list ? 1 : 0;
            EXPECT_EQ((changes.*list).size(), expected);
        }
        EXPECT_FALSE(changes.structureChanged);
    }
}

TEST(SemanticsMirror, NodesThatComeAndGoAreToldWithTheirPlaces) {
    SemanticsMirror mirror;
    (void)mirror.update(shell());
    // Back goes, a notice comes after Refresh, and the page is replaced by the error view.
    SemanticsNode next =
        node(0, SemanticsRole::group, "",
             {node(1, SemanticsRole::group, "toolbar",
                   {node(3, SemanticsRole::button, "Refresh"), node(5, SemanticsRole::status, "Saved")}),
              node(6, SemanticsRole::text, "Cannot reach the server")});
    const SemanticsChanges changes = mirror.update(next);
    EXPECT_TRUE(changes.structureChanged);
    // Removals are given at their places in the old tree: the page was at 1 under the root, Back
    // at 0 under the toolbar.
    EXPECT_EQ(changes.removed, (std::vector<Child>{{0, 1, 4}, {1, 0, 2}}));
    // Additions use places in the new tree. For the toolbar, taking place 0 out of [2, 3] leaves
    // [3], and putting 5 in at place 1 gives [3, 5]. Refresh only shifts from 1 to 0 and is in
    // neither list.
    EXPECT_EQ(changes.added, (std::vector<Child>{{0, 1, 6}, {1, 1, 5}}));
    EXPECT_EQ(changes.gone, (std::vector<int>{2, 4}));
    EXPECT_EQ(mirror.node(2), nullptr);
    EXPECT_EQ(mirror.indexInParent(3), 0) << "the index follows the new tree";
    ASSERT_NE(mirror.statusShowing("Saved"), nullptr);
    EXPECT_EQ(mirror.statusShowing("Saved")->id, 5);
    EXPECT_EQ(mirror.statusShowing("Cannot reach the server"), nullptr) << "only status nodes are announced";
}

TEST(SemanticsMirror, AReorderOrAMoveToAnotherParentIsAStructureChange) {
    SemanticsMirror mirror;
    (void)mirror.update(shell());
    SemanticsNode swapped = shell();
    // The whole nodes trade places, ids included, so the set of ids stays the same and only their
    // order differs.
    std::swap(child(swapped, {0, 0}), child(swapped, {0, 1}));
    EXPECT_TRUE(mirror.update(swapped).structureChanged);

    (void)mirror.update(shell());
    SemanticsNode moved =
        node(0, SemanticsRole::group, "",
             {node(1, SemanticsRole::group, "toolbar", {node(2, SemanticsRole::button, "Back")}),
              node(4, SemanticsRole::platformView, "page", {node(3, SemanticsRole::button, "Refresh")})});
    const SemanticsChanges changes = mirror.update(moved);
    EXPECT_TRUE(changes.structureChanged);
    EXPECT_TRUE(changes.gone.empty()) << "the node is still there, elsewhere";
    EXPECT_EQ(mirror.parentOf(3), 4);
}

TEST(SemanticsMirror, TheFocusMovingIsToldOnceWithWhereItWent) {
    SemanticsMirror mirror;
    (void)mirror.update(shell());
    SemanticsNode onBack = shell();
    child(onBack, {0, 0}).focused = true;
    EXPECT_EQ(mirror.update(onBack).focusMovedTo, 2);
    EXPECT_FALSE(mirror.update(onBack).focusMovedTo) << "still there";

    SemanticsNode onRefresh = shell();
    child(onRefresh, {0, 1}).focused = true;
    const SemanticsChanges moved = mirror.update(onRefresh);
    EXPECT_EQ(moved.focusMovedTo, 3);
    // Both the node that lost the focus and the one that gained it are listed, while focusMovedTo
    // names only the gainer.
    EXPECT_EQ(moved.focusChanged, (std::vector<int>{2, 3}));

    const SemanticsChanges left = mirror.update(shell());
    EXPECT_FALSE(left.focusMovedTo) << "nothing has the focus: nothing to move to";
    EXPECT_EQ(left.focusChanged, std::vector<int>{3});
}

}  // namespace
