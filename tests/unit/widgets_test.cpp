// The widget framework on its own: layout, state across rebuilds, input and focus.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "engine/headless.h"
#include "engine/widgets/basic.h"
#include "engine/widgets/input.h"
#include "headless_frame.h"

using namespace veltrin;

namespace {

struct Frame : testkit::HeadlessFrame<> {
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
    target->onEnter = [&] { log.emplace_back("enter"); };
    target->onExit = [&] { log.emplace_back("exit"); };
    target->onDown = [&] { log.emplace_back("down"); };
    target->onCancel = [&] { log.emplace_back("cancel"); };
    target->onTap = [&] { log.emplace_back("tap"); };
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

TEST_F(Frame, ThePointerReachesTheDeepestRenderObjectThatWantsIt) {
    std::vector<std::string> log;
    auto listener = [&](std::string name, WidgetRef child, Cursor cursor, bool takesPresses) {
        auto l = std::make_shared<PointerListener>(std::move(child), cursor);
        l->onEnter = [&log, name] { log.push_back("enter " + name); };
        l->onExit = [&log, name] { log.push_back("exit " + name); };
        if (takesPresses) l->onTap = [&log, name] { log.push_back("tap " + name); };
        return l;
    };
    // An outer listener (300 x 200 at 250,200) holding, at its top left, a listener that only
    // hovers (100 x 50) and, right of it, one that also takes presses (100 x 50 at 350,200).
    auto hoverOnly = listener("hover", make<SizedBox>(100, 50), Cursor::text, false);
    auto pressable = listener("inner", make<SizedBox>(100, 50), Cursor::click, true);
    auto outer =
        listener("outer", make<SizedBox>(300, 200, row({hoverOnly, pressable, spacer()}, CrossAxisAlignment::start)),
                 Cursor::basic, true);
    show(make<Center>(make<Padding>(EdgeInsets{}, column({outer}, MainAxisSize::min))));
    struct Step {
        PointerEvent::Kind kind;
        Offset at;
        Cursor cursor;
        std::vector<std::string> log;
    };
    const Step steps[] = {
        {PointerEvent::Kind::move, {270, 210}, Cursor::text, {"enter outer", "enter hover"}},
        // The hovering one has no use for a press: it goes to the listener around it.
        {PointerEvent::Kind::down, {270, 210}, Cursor::text, {}},
        {PointerEvent::Kind::up, {270, 210}, Cursor::text, {"tap outer"}},
        {PointerEvent::Kind::move, {370, 210}, Cursor::click, {"exit hover", "enter inner"}},
        {PointerEvent::Kind::down, {370, 210}, Cursor::click, {}},
        {PointerEvent::Kind::up, {371, 211}, Cursor::click, {"tap inner"}},
        // Outside the inner ones, inside the outer: the outer's own cursor (none), its tap.
        {PointerEvent::Kind::move, {400, 350}, Cursor::basic, {"exit inner"}},
        {PointerEvent::Kind::down, {400, 350}, Cursor::basic, {}},
        {PointerEvent::Kind::up, {400, 350}, Cursor::basic, {"tap outer"}},
        {PointerEvent::Kind::leave, {-1, -1}, Cursor::basic, {"exit outer"}},
    };
    for (const auto& step : steps) {
        log.clear();
        view.handlePointer({step.kind, step.at});
        EXPECT_EQ(log, step.log) << "at " << step.at.x << "," << step.at.y;
        EXPECT_EQ(backend.cursor(), step.cursor) << "at " << step.at.x << "," << step.at.y;
    }
}

namespace {

// A backend with native child views that take the keyboard focus when asked, except those it is
// told refuse it.
struct NativeChildBackend : HeadlessBackend {
    using HeadlessBackend::HeadlessBackend;
    std::vector<std::string>* log = nullptr;
    std::set<int> refusing;
    bool focusPlatformView(int viewId, bool forward) override {
        log->push_back("native " + std::to_string(viewId) + (forward ? " first" : " last"));
        return !refusing.count(viewId);
    }
};

struct FocusAcrossNativeViews : testkit::HeadlessFrame<NativeChildBackend> {
    FocusAcrossNativeViews() {
        backend.log = &log;
        auto focusable = [&](std::string name) {
            auto f = std::make_shared<FocusTarget>(make<SizedBox>(20, 20));
            f->onFocusChange = [this, name](bool on) { log.push_back((on ? "focus " : "blur ") + name); };
            return f;
        };
        // A toolbar's controls, then the page: a native child view (id 7), then one more control.
        show(column({row({focusable("a"), focusable("b")}, CrossAxisAlignment::center, MainAxisSize::min),
                     make<Expanded>(make<PlatformView>(7)), focusable("c")}));
    }
    // The focus targets' last blur goes into the log, which ends before the frame does.
    ~FocusAcrossNativeViews() override { view.clear(); }
    std::vector<std::string> take() { return std::exchange(log, {}); }

    std::vector<std::string> log;
};

}  // namespace

TEST_F(FocusAcrossNativeViews, TabGoesIntoTheNativeViewAndComesOutOnTheOtherSide) {
    view.handleKey({Key::tab});
    view.handleKey({Key::tab});
    EXPECT_EQ(take(), (std::vector<std::string>{"focus a", "blur a", "focus b"}));
    // Past the last control before it: into the native view, at its first element.
    EXPECT_TRUE(view.handleKey({Key::tab}));
    EXPECT_EQ(take(), (std::vector<std::string>{"native 7 first", "blur b"}));
    // Tab past its last element: on to the control after it.
    view.keyboardFocusEntered(true);
    EXPECT_EQ(take(), (std::vector<std::string>{"focus c"}));
    // Shift+Tab from there: into the native view at its last element; Shift+Tab past its first
    // element comes back before it.
    view.handleKey({Key::tab, true});
    EXPECT_EQ(take(), (std::vector<std::string>{"native 7 last", "blur c"}));
    view.keyboardFocusEntered(false);
    EXPECT_EQ(take(), (std::vector<std::string>{"focus b"}));
}

TEST_F(FocusAcrossNativeViews, AClickInTheNativeViewTakesTheFocusFromTheControls) {
    view.handleKey({Key::tab});
    take();
    view.platformViewFocused(7);
    EXPECT_EQ(take(), (std::vector<std::string>{"blur a"}));
    // Tab past the page's end goes on from the page, not from the control that had the focus.
    view.keyboardFocusEntered(true);
    EXPECT_EQ(take(), (std::vector<std::string>{"focus c"}));
    // The window's first focus (not out of a native view) focuses no control.
    view.requestFocus(nullptr);
    take();
    view.keyboardFocusEntered(true);
    EXPECT_EQ(take(), std::vector<std::string>{});
    EXPECT_EQ(view.focusedElement(), nullptr);
}

TEST_F(FocusAcrossNativeViews, ANativeViewThatCannotTakeTheFocusIsPassedOver) {
    backend.refusing = {7};
    view.handleKey({Key::tab, true});
    view.handleKey({Key::tab, true});
    EXPECT_EQ(take(), (std::vector<std::string>{"focus c", "native 7 last", "blur c", "focus b"}));
    // Neither is the view's only focusable object, when it refuses, a place to stop.
    view.setRoot(make<PlatformView>(7));
    backend.render(view, Milliseconds{0});
    take();
    EXPECT_FALSE(view.handleKey({Key::tab}));
    EXPECT_EQ(take(), (std::vector<std::string>{"native 7 first"}));
}

TEST_F(FocusAcrossNativeViews, TheNativeViewIsPlacedWhereLayoutPutItAndHiddenWhenItGoes) {
    // The toolbar row is 20 high, the control under the page 20: the page fills what is between.
    ASSERT_TRUE(backend.platformViews().count(7));
    EXPECT_EQ(backend.platformViews().at(7), (Rect{0, 20, 800, 560}));
    // A new size is followed as soon as layout runs, before any frame is painted: input between
    // frames lays the tree out.
    view.setSize({640, 480}, 1);
    view.handlePointer({PointerEvent::Kind::move, {5, 5}});
    EXPECT_EQ(backend.platformViews().at(7), (Rect{0, 20, 640, 440}));
    view.setRoot(make<SizedBox>(10, 10));
    backend.render(view, Milliseconds{0});
    EXPECT_EQ(backend.platformViews().at(7), std::nullopt);
}

namespace {

// Counts the images it decodes and the texts it shapes.
struct CountingBackend : HeadlessBackend {
    using HeadlessBackend::HeadlessBackend;
    struct CountingText : TextSystem {
        TextSystem* real = nullptr;
        int shaped = 0;
        std::unique_ptr<TextLayout> layout(const std::string& utf8, const TextStyle& style, double maxWidth,
                                           TextAlign align) override {
            ++shaped;
            return real->layout(utf8, style, maxWidth, align);
        }
    };
    TextSystem& textSystem() override {
        text.real = &HeadlessBackend::textSystem();
        return text;
    }
    std::shared_ptr<Image> loadImage(const std::string& path) override {
        ++images;
        return HeadlessBackend::loadImage(path);
    }
    CountingText text;
    int images = 0;
};

using ElementCache = testkit::HeadlessFrame<CountingBackend>;

}  // namespace

// A rebuild with the same inputs (new widget objects, as every rebuild of a screen makes) reads
// no image and shapes no text again; a change of what they are made from does, and a change of
// colour alone shapes nothing (the colour is given at painting).
TEST_F(ElementCache, RebuildsReuseImagesAndShapedTextUntilTheirInputsChange) {
    auto screen = [](const std::string& asset, const std::string& title, Color colour) {
        TextStyle style;
        style.color = colour;
        return row({make<AssetImage>(asset, 32, "logo"), make<Text>(title, style)}, CrossAxisAlignment::center,
                   MainAxisSize::min);
    };
    show(screen("desktop_logo.png", "Veltrin Delivery", Color{0xFFFFFFFF}));
    const int images = backend.images, shaped = backend.text.shaped;
    EXPECT_EQ(images, 1);
    EXPECT_GE(shaped, 1);
    for (int i = 0; i < 3; ++i) show(screen("desktop_logo.png", "Veltrin Delivery", Color{0xFFFFFFFF}));
    EXPECT_EQ(backend.images, images);
    EXPECT_EQ(backend.text.shaped, shaped);

    show(screen("desktop_logo.png", "Veltrin Delivery", Color{0xFF000000}));
    EXPECT_EQ(backend.text.shaped, shaped) << "only the colour changed";
    show(screen("desktop_logo.png", "Deliveries", Color{0xFF000000}));
    EXPECT_EQ(backend.text.shaped, shaped + 1);
    show(screen("other_logo.png", "Deliveries", Color{0xFF000000}));
    EXPECT_EQ(backend.images, images + 1);
}
