// The widget framework on its own: layout, state across rebuilds, input and focus.
#include <gtest/gtest.h>

#include "engine/headless.h"
#include "engine/widgets/basic.h"
#include "engine/widgets/input.h"

using namespace veltrin;

namespace {

struct Frame : ::testing::Test {
    Frame() : backend(VELTRIN_FONTS_DIR), view(backend) { view.setSize({800, 600}, 1); }
    ~Frame() override { view.clear(); }
    void show(WidgetRef root) {
        view.setRoot(std::move(root));
        draw();
    }
    void draw() { backend.render(view, loop.now()); }
    Element* find(const std::string& key) {
        Element* found = nullptr;
        view.visitAll([&](Element& e) {
            if (!found && e.widget().key == key) found = &e;
        });
        return found;
    }
    template <typename W>
    static WidgetRef keyed(std::string key, WidgetRef w) {
        const_cast<Widget&>(*w).key = std::move(key);
        return w;
    }
    HeadlessLoop loop;
    CurrentLoop current{loop};
    HeadlessBackend backend;
    View view;
};

WidgetRef box(const std::string& key, double w, double h) {
    auto b = std::make_shared<SizedBox>(w, h);
    b->key = key;
    return b;
}

// Counts its lifecycle calls; shows its counter.
struct Counter : StatefulWidget {
    explicit Counter(std::string k) { key = std::move(k); }
    struct S : State {
        int builds = 0;
        int value = 0;
        bool* disposed = nullptr;
        WidgetRef build(BuildContext&) override {
            ++builds;
            return std::make_shared<SizedBox>(10, 10);
        }
        void dispose() override {
            if (disposed) *disposed = true;
        }
        void bump() {
            setState([&] { ++value; });
        }
    };
    std::unique_ptr<State> createState() const override { return std::make_unique<S>(); }
};

}  // namespace

TEST_F(Frame, RowsShareFreeSpaceAndCentreAcross) {
    auto r = std::make_shared<Flex>(
        Axis::horizontal, std::vector<WidgetRef>{box("a", 100, 20), std::make_shared<Expanded>(box("b", -1, 40)),
                                                 std::make_shared<Expanded>(box("c", -1, 10), 3), box("d", 50, 60)});
    show(make<Padding>(EdgeInsets{10, 20, 30, 40}, make<Center>(make<SizedBox>(-1, 100, r))));
    EXPECT_EQ(find("a")->globalRect(), (Rect{10, 20 + (540 - 100) / 2.0 + 40, 100, 20}));
    // 760 wide less 150 fixed: 610 shared 1:3.
    EXPECT_EQ(find("b")->globalRect().width, 152.5);
    EXPECT_EQ(find("c")->globalRect().width, 457.5);
    EXPECT_EQ(find("d")->globalRect().right(), 770);
    EXPECT_EQ(find("d")->globalRect().y, 20 + (540 - 100) / 2.0 + 20);
}

TEST_F(Frame, ConstrainedBoxCapsTheWidthAndCentreCentres) {
    show(make<Center>(make<ConstrainedBox>(520, make<SizedBox>(-1, 50, box("x", 1000, 50)))));
    Rect r = find("x")->globalRect();
    EXPECT_EQ(r.width, 520);
    EXPECT_EQ(r.x, (800 - 520) / 2.0);
    EXPECT_EQ(r.y, (600 - 50) / 2.0);
}

TEST_F(Frame, TextWrapsToItsWidthAndCentredLinesStayInside) {
    auto text =
        std::make_shared<Text>(std::string(200, 'x') + " " + std::string(50, 'y'), TextStyle{}, TextAlign::center);
    text->key = "t";
    show(make<Center>(make<ConstrainedBox>(300, text)));
    Rect r = find("t")->globalRect();
    EXPECT_LE(r.width, 300);
    EXPECT_GT(r.height, 40) << "wrapped onto several lines";
}

TEST_F(Frame, StateSurvivesRebuildsAtTheSamePlaceAndIsDisposedWhenReplaced) {
    bool disposed = false;
    show(make<Center>(std::make_shared<Counter>("c")));
    auto* element = dynamic_cast<StatefulElement*>(find("c"));
    ASSERT_NE(element, nullptr);
    auto& state = static_cast<Counter::S&>(element->state());
    state.disposed = &disposed;
    state.bump();
    draw();
    EXPECT_EQ(state.value, 1);
    EXPECT_EQ(state.builds, 2);
    // A new description of the same shape keeps the state object.
    show(make<Center>(std::make_shared<Counter>("c")));
    EXPECT_EQ(&static_cast<StatefulElement*>(find("c"))->state(), &state);
    EXPECT_TRUE(state.mounted());
    // Another widget in its place ends it.
    auto keepAlive = state.shared_from_this();
    show(make<Center>(box("other", 1, 1)));
    EXPECT_TRUE(disposed);
    EXPECT_FALSE(state.mounted());
    EXPECT_THROW(state.bump(), std::logic_error) << "no state changes after dispose";
}

TEST_F(Frame, TapsHoverAndCancelledPresses) {
    std::vector<std::string> log;
    auto target = std::make_shared<PointerListener>(make<SizedBox>(100, 50), Cursor::click);
    target->onEnter = [&] { log.push_back("enter"); };
    target->onExit = [&] { log.push_back("exit"); };
    target->onDown = [&] { log.push_back("down"); };
    target->onCancel = [&] { log.push_back("cancel"); };
    target->onTap = [&] { log.push_back("tap"); };
    show(make<Center>(target));  // occupies 350..450 x 275..325
    view.handlePointer({PointerEvent::Kind::move, {400, 300}});
    EXPECT_EQ(backend.cursor(), Cursor::click);
    view.handlePointer({PointerEvent::Kind::down, {400, 300}});
    view.handlePointer({PointerEvent::Kind::up, {410, 310}});
    view.handlePointer({PointerEvent::Kind::down, {400, 300}});
    view.handlePointer({PointerEvent::Kind::move, {10, 10}});
    view.handlePointer({PointerEvent::Kind::up, {10, 10}});
    EXPECT_EQ(backend.cursor(), Cursor::basic);
    EXPECT_EQ(log, (std::vector<std::string>{"enter", "down", "tap", "down", "exit", "cancel"}));
}

TEST_F(Frame, TabMovesFocusInTreeOrderAndEnterOrSpaceActivate) {
    std::vector<std::string> log;
    auto focusable = [&](std::string name) {
        auto f = std::make_shared<FocusTarget>(make<SizedBox>(20, 20));
        f->onActivate = [&log, name] { log.push_back("activate " + name); };
        f->onFocusChange = [&log, name](bool on) { log.push_back((on ? "focus " : "blur ") + name); };
        return f;
    };
    show(row({focusable("a"), focusable("b"), focusable("c")}));
    view.handleKey({Key::tab});
    view.handleKey({Key::tab});
    view.handleKey({Key::enter});
    view.handleKey({Key::tab, true});
    view.handleKey({Key::tab, true});  // wraps to the last
    view.handleKey({Key::space});
    EXPECT_EQ(log, (std::vector<std::string>{"focus a", "blur a", "focus b", "activate b", "blur b", "focus a",
                                             "blur a", "focus c", "activate c"}));
    EXPECT_FALSE(view.handleKey({Key::other}));
}
