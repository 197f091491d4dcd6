// The element tree against an owner that only records what it is told: what elements report
// to whatever hosts them, with no view, frame or backend behind it.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/widgets/basic.h"
#include "engine/widgets/element_owner.h"
#include "engine/widgets/input.h"

using namespace veltrin;

namespace {

// Runs small widget trees through mount, state change, rebuild, layout and unmount, and checks the
// calls their elements make on the owner. RecordingOwner stores those calls, Switcher supplies a
// tree whose content changes through setState, and the Tree fixture holds both owner and root. The
// owner only notes a build request, so a test must call rebuild() itself after widen(), and
// layout() after that, before what those steps register can be checked.
struct RecordingOwner : ElementOwner {
    // A vector, not a set, so that a second report of the same element would show up in the
    // comparison.
    std::vector<Element*> needsBuild;
    int layoutRequests = 0;
    std::set<Element*> animating;
    // Nothing here takes entries out again, so this holds whatever was registered since the owner
    // was made.
    std::set<RenderElement*> focusable;
    std::map<int, const Element*> platformViews;
    std::vector<RenderElement*> focusRequests;
    std::set<Element*> unmounted;

    void markNeedsBuild(Element& element) override { needsBuild.push_back(&element); }
    void markNeedsLayout() override { ++layoutRequests; }
    void addAnimation(Element& element) override { animating.insert(&element); }
    void removeAnimation(Element& element) override { animating.erase(&element); }
    void addFocusable(RenderElement& element) override { focusable.insert(&element); }
    void platformViewLaidOut(int viewId, const Element& element) override { platformViews[viewId] = &element; }
    void elementUnmounted(Element& element) override { unmounted.insert(&element); }
    // The trees here have no text or images: a call is a fault of the test.
    TextSystem& textSystem() override { throw std::logic_error("no text system"); }
    std::shared_ptr<Image> loadImage(const std::string&) override { throw std::logic_error("no images"); }
    std::string resolveAsset(const std::string& path) const override { return path; }
    bool hasNativePlatformViews() const override { return false; }
    void insertOverlay(std::shared_ptr<OverlayEntry>) override {}
    void removeOverlay(const std::shared_ptr<OverlayEntry>&) override {}
    void setKeyListener(KeyListener) override {}
    void requestFocus(RenderElement* element) override { focusRequests.push_back(element); }
    void setClipboardText(const std::string&) override {}
    std::string clipboardText() override { return {}; }
};

// Repaints on every frame, as an indeterminate indicator does.
struct Spinning : RenderWidget {
    bool animates() const override { return true; }
    // Asks nothing of the owner, so laying it out never reaches the throwing text and image calls.
    Size layout(RenderElement&, const BoxConstraints& c) const override { return c.smallest(); }
};

// Shows what its state says: a box while `wide` is false, the given content once it is true.
struct Switcher : StatefulWidget {
    explicit Switcher(WidgetRef content) : content(std::move(content)) {}
    // Handed out by build() as the same object, which lets a test find its element later by
    // comparing widget addresses.
    WidgetRef content;
    struct S : StateOf<Switcher> {
        bool wide = false;
        bool disposed = false;
        WidgetRef build(BuildContext&) override { return wide ? widget().content : make<SizedBox>(10, 10); }
        void dispose() override { disposed = true; }
        // Setting `wide` again when it is already true still counts as a change: setState marks
        // the element dirty without comparing values.
        void widen() {
            setState([this] { wide = true; });
        }
    };
    std::unique_ptr<State> createState() const override { return std::make_unique<S>(); }
};

struct Tree : ::testing::Test {
    void mount(WidgetRef widget) {
        root = widget->createElement();
        root->mount(nullptr, &owner);
    }
    // Both casts are unchecked, so this holds only while the mounted root is a Switcher.
    Switcher::S& state() { return static_cast<Switcher::S&>(static_cast<StatefulElement&>(*root).state()); }
    // Gives the last child visited, or null if there is none; meant for elements with a single
    // child.
    static Element* child(Element& parent) {
        Element* found = nullptr;
        parent.visitChildren([&](Element& e) { found = &e; });
        return found;
    }
    std::set<Element*> all() {
        std::set<Element*> found;
        // A named std::function captured by reference, because the lambda has to pass itself on to
        // visitChildren.
        std::function<void(Element&)> walk = [&](Element& e) {
            found.insert(&e);
            e.visitChildren(walk);
        };
        walk(*root);
        return found;
    }
    // Declared before `root` so that it is destroyed after it: elements keep a pointer to their
    // owner.
    RecordingOwner owner;
    std::unique_ptr<Element> root;
};

}  // namespace

TEST_F(Tree, ASetStateReportsItsElementOnceUntilItIsRebuiltAndANewChildAsksForLayout) {
    mount(make<Switcher>(make<Padding>(EdgeInsets{1, 1, 1, 1}, make<SizedBox>(5, 5))));
    EXPECT_TRUE(owner.needsBuild.empty()) << "mounting builds at once";

    state().widen();
    state().widen();
    EXPECT_EQ(owner.needsBuild, std::vector<Element*>{root.get()}) << "dirty already: told once";
    // Taken before the rebuild replaces it. Afterwards only the address is compared, so it does
    // not matter whether the element still exists.
    Element* box = child(*root);
    // Mounting may have asked for layout already, so only the increase counts.
    const int layoutsBefore = owner.layoutRequests;
    root->rebuild();
    EXPECT_GT(owner.layoutRequests, layoutsBefore) << "a child of another type replaced the box";
    EXPECT_EQ(owner.unmounted, std::set<Element*>{box});

    state().widen();
    // Two in all: one for the first pair of calls, one for the call after the rebuild.
    EXPECT_EQ(owner.needsBuild.size(), 2u) << "clean again after its rebuild: told again";
    root->unmount();
}

TEST_F(Tree, RegistrationsAreMadeOnMountAndLayoutAndEveryElementIsReportedGoneOnUnmount) {
    auto focus = make<FocusTarget>(make<Spinning>());
    auto platformView = make<PlatformView>(7);
    mount(make<Switcher>(column({focus, platformView})));
    state().widen();
    root->rebuild();
    // The platform view reports itself during layout, so this must follow the rebuild that mounts
    // it.
    root->layout(BoxConstraints::tight({200, 100}));

    std::set<const Widget*> focusable;
    for (auto* e : owner.focusable) focusable.insert(&e->widget());
    EXPECT_EQ(focusable, (std::set<const Widget*>{focus.get(), platformView.get()})) << "Tab goes into native children";
    ASSERT_EQ(owner.animating.size(), 1u);
    // Must stop the test on failure: the operator[] below would insert a null pointer and then
    // dereference it.
    ASSERT_EQ(owner.platformViews.count(7), 1u);
    EXPECT_EQ(&owner.platformViews[7]->widget(), platformView.get());

    // Collected while the tree is still mounted, to have the full list to compare with.
    const std::set<Element*> mounted = all();
    owner.unmounted.clear();  // the box the first build made
    root->unmount();
    EXPECT_EQ(owner.unmounted, mounted);
    EXPECT_TRUE(owner.animating.empty());
    // The state can still be read after unmount because `root` keeps the element, and with it the
    // state, alive.
    EXPECT_TRUE(state().disposed);
    EXPECT_THROW(state().widen(), std::logic_error);
}
