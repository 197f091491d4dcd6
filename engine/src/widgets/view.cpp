/*
 * Runs one element tree through its frames and routes input to it. Changes only mark work and ask
 * for a frame; drawFrame() then rebuilds dirty elements, lays out, paints, and reports semantics
 * and text input to the backend. Pointer events bring build and layout up to date first, so hits
 * are tested against the current tree. The pointer router, focus manager, semantics and platform
 * view placement refer to elements of this tree, so elementUnmounted() must make them forget an
 * element before it is freed.
 */
#include "engine/widgets/view.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "widgets/focus_manager.h"
#include "widgets/platform_view_placement.h"
#include "widgets/pointer_router.h"
#include "widgets/semantics_owner.h"

namespace veltrin {

namespace {

// The view's own root above the application's: the application's tree, then the overlay
// entries, each laid out against the whole view.
class ViewRootWidget : public RenderWidget {
public:
    ViewRootWidget(WidgetRef app, std::vector<WidgetRef> overlay) : app(std::move(app)), overlay(std::move(overlay)) {}
    WidgetRef app;
    std::vector<WidgetRef> overlay;

    // The order matters: index 0 is the application and the rest are overlays, which layout() and
    // View::drawFrame() both rely on.
    std::vector<WidgetRef> children() const override {
        std::vector<WidgetRef> all{app};
        all.insert(all.end(), overlay.begin(), overlay.end());
        return all;
    }
    Size layout(RenderElement& self, const BoxConstraints& constraints) const override {
        auto& kids = self.children();
        for (std::size_t i = 0; i < kids.size(); ++i) {
            if (!kids[i]) continue;
            kids[i]->setOffset({});
            // The application must fill the view, while an overlay entry may be any size up to it.
            kids[i]->layout(i == 0 ? BoxConstraints::tight(constraints.biggest()) : constraints.loosen());
        }
        return constraints.biggest();
    }
};

// Stands in for a missing application widget, so that the first overlay entry does not slip into
// index 0.
class EmptyWidget : public RenderWidget {
public:
    Size layout(RenderElement&, const BoxConstraints& c) const override { return c.smallest(); }
};

}  // namespace

View::View(ViewBackend& backend)
    : backend_(backend),
      pointerRouter_(std::make_unique<PointerRouter>(backend)),
      // Assistive technology follows keyboard focus: the next frame tells it.
      focus_(std::make_unique<FocusManager>(backend, [this] { scheduleFrame(); })),
      platformViews_(std::make_unique<PlatformViewPlacement>(backend)),
      semantics_(std::make_unique<SemanticsOwner>()) {}

View::~View() { clear(); }

void View::clear() {
    if (root_) {
        // The tree goes first, while the trackers that elementUnmounted() calls still hold their
        // state; the lines below drop whatever is left.
        root_->unmount();
        root_.reset();
    }
    overlay_.clear();
    dirty_.clear();
    pointerRouter_->clear();
    focus_->clear();
    animations_.clear();
    rootWidget_.reset();
    semantics_->clear();
    platformViews_->clear();
}

void View::setRoot(WidgetRef root) {
    rootWidget_ = std::move(root);
    rebuildOverlayRoot();
}

// The first call mounts a root element; later ones update that same element with a new widget.
// Overlay entries keep their insertion order, so later ones are painted on top.
void View::rebuildOverlayRoot() {
    std::vector<WidgetRef> overlay;
    for (auto& e : overlay_) overlay.push_back(e->widget);
    auto widget = std::make_shared<ViewRootWidget>(rootWidget_ ? rootWidget_ : std::make_shared<EmptyWidget>(),
                                                   std::move(overlay));
    if (root_) {
        root_->update(widget);
    } else {
        root_ = widget->createElement();
        root_->mount(nullptr, this);
    }
    needsLayout_ = true;
    scheduleFrame();
}

void View::setSize(Size logicalSize, double devicePixelRatio) {
    if (logicalSize == size_ && devicePixelRatio == dpr_) return;
    size_ = logicalSize;
    dpr_ = devicePixelRatio;
    markNeedsLayout();
}

void View::scheduleFrame() {
    // Any number of changes between two frames leads to one request. drawFrame() clears the flag.
    if (frameRequested_) return;
    frameRequested_ = true;
    backend_.requestFrame();
}

void View::addPostFrameCallback(std::function<void()> callback) {
    postFrame_.push_back(std::move(callback));
    scheduleFrame();
}

void View::markNeedsBuild(Element& element) {
    // An element may be queued twice; the dirty() check in buildDirty() skips it the second time.
    dirty_.push_back(&element);
    needsLayout_ = true;
    scheduleFrame();
}

void View::buildDirty() {
    // A rebuild can mark further elements, which land in the fresh dirty_ and form the next batch.
    while (!dirty_.empty()) {
        auto batch = std::move(dirty_);
        dirty_.clear();
        // Parents come before their descendants, so a rebuild at depth 2 can update or remove an
        // element at depth 5 before its turn.
        std::sort(batch.begin(), batch.end(), [](Element* a, Element* b) { return a->depth() < b->depth(); });
        // Restored however the batch ends (a rebuild may throw), and for a nested build.
        struct Building {
            std::vector<Element*>*& current;
            std::vector<Element*>* outer;
            // Publishing the batch through building_ lets elementUnmounted() blank out entries
            // that are still to come.
            ~Building() { current = outer; }
        } building{building_, std::exchange(building_, &batch)};
        for (Element* e : batch) {
            // An ancestor's rebuild may have unmounted and freed it (its place is then null), or
            // already rebuilt it.
            if (e && e->mounted() && e->dirty()) e->rebuild();
        }
    }
}

void View::layoutIfNeeded() {
    // Overlay changes are applied here and not when they are made, so several of them cost one
    // rebuild of the root. The rebuild may leave elements dirty, and these have to be built before
    // layout.
    if (overlayChanged_) {
        overlayChanged_ = false;
        rebuildOverlayRoot();
        buildDirty();
    }
    if (!needsLayout_ || !root_) return;
    needsLayout_ = false;
    platformViews_->beginLayout();
    root_->setOffset({});
    root_->layout(BoxConstraints::tight(size_));
    // Native children follow the boxes reserved in this layout; the others are hidden.
    platformViews_->endLayout();
}

void View::drawFrame(Canvas& base, Canvas& top, Milliseconds frameTime) {
    // Cleared first, so that a change made while this frame is drawn can request another one.
    frameRequested_ = false;
    frameTime_ = frameTime;
    drawing_ = true;
    buildDirty();
    // Layout is cheap for this tree; a frame always lays out so that animations and platform
    // views see the current sizes.
    needsLayout_ = true;
    layoutIfNeeded();
    if (root_) {
        // The application's tree lies under native children, the overlay entries above them.
        PaintContext context(base, top, frameTime);
        PaintContext above = context.aboveNativeViews();
        auto& kids = static_cast<RenderElement&>(*root_).children();
        if (!kids.empty() && kids[0]) kids[0]->paint(context, kids[0]->offset());
        // Starts at 1 because index 0, the application, has already been painted beneath the
        // native views.
        for (std::size_t i = 1; i < kids.size(); ++i)
            if (kids[i]) kids[i]->paint(above, kids[i]->offset());
    }
    // Semantics and the caret rectangle depend on positions, so both follow layout.
    updateSemantics();
    updateTextInput();
    drawing_ = false;
    ++framesDrawn_;
    // Content may have moved under a pointer that stayed still, so hover is tested again against
    // the new layout.
    updateHover();
    // The list is moved out first: a callback that adds another puts it in the next frame's list
    // and does not disturb this loop.
    auto callbacks = std::move(postFrame_);
    postFrame_.clear();
    for (auto& cb : callbacks) cb();
    // Frames keep coming for as long as an animation is registered.
    if (!animations_.empty()) scheduleFrame();
}

void View::platformViewLaidOut(int viewId, const Element& element) { platformViews_->laidOut(viewId, element); }

void View::insertOverlay(std::shared_ptr<OverlayEntry> entry) {
    overlay_.push_back(std::move(entry));
    markOverlayChanged();
}

void View::removeOverlay(const std::shared_ptr<OverlayEntry>& entry) {
    auto it = std::find(overlay_.begin(), overlay_.end(), entry);
    // Entries are matched by pointer; one that is not present changes nothing and asks for no
    // frame.
    if (it == overlay_.end()) return;
    overlay_.erase(it);
    markOverlayChanged();
}

void View::markOverlayChanged() {
    overlayChanged_ = true;
    needsLayout_ = true;
    scheduleFrame();
}

void View::elementUnmounted(Element& element) {
    std::erase(dirty_, &element);
    // The slot is set to null, not erased, because buildDirty() may be iterating over this vector.
    if (building_) std::replace(building_->begin(), building_->end(), &element, static_cast<Element*>(nullptr));
    pointerRouter_->forget(element);
    focus_->forget(element);
    platformViews_->forget(element);
    animations_.erase(&element);
    semantics_->forget(element);
}

void View::addAnimation(Element& element) {
    animations_.insert(&element);
    scheduleFrame();
}

void View::removeAnimation(Element& element) { animations_.erase(&element); }

void View::addFocusable(RenderElement& element) { focus_->add(element); }

Element* View::focusedElement() const { return focus_->focused(); }

std::optional<int> View::focusedPlatformView() const {
    RenderElement* focused = focus_->focused();
    return focused ? focused->renderWidget().platformViewId() : std::nullopt;
}

void View::visitAll(const std::function<void(Element&)>& visitor) {
    std::function<void(Element&)> walk = [&](Element& e) {
        visitor(e);
        e.visitChildren(walk);
    };
    if (root_) walk(*root_);
}

void View::requestFocus(RenderElement* element) {
    focus_->request(element);
    // The backend's view takes the keyboard only if the request succeeded and the element is not a
    // native child, which has a focus of its own. A null element leaves the backend alone.
    if (element && element == focus_->focused() && !element->renderWidget().platformViewId()) backend_.focusView();
}

bool View::focusPlatformView(int viewId) {
    // The backend is asked first; if it refuses, the focus here stays as it was.
    if (!root_ || !backend_.resumePlatformViewFocus(viewId)) return false;
    focus_->platformViewFocused(*root_, viewId);
    return true;
}

void View::platformViewFocused(int viewId) {
    if (root_) focus_->platformViewFocused(*root_, viewId);
}

void View::keyboardFocusEntered(bool forward) {
    if (root_) focus_->keyboardFocusEntered(*root_, forward);
}

void View::updateSemantics() {
    bool changed = semantics_->update(
        root_.get(), size_,
        // Native child views take the focus too, but say so to assistive technology themselves.
        [this](const Element& e) {
            return focus_->takesFocus(e) && !static_cast<const RenderElement&>(e).renderWidget().platformViewId();
        },
        focus_->focused());
    if (changed) backend_.semanticsChanged(semantics_->tree());
    // Announcements go out even when the tree itself has not changed.
    for (auto& text : semantics_->takeAnnouncements()) backend_.announce(text);
}

const SemanticsNode& View::semantics() const { return semantics_->tree(); }

// The node must offer the action in the last tree built, and the element must still supply a
// handler; otherwise the result is false and nothing happens.
bool View::setSemanticsValue(int nodeId, const std::string& text) {
    const SemanticsNode* node = semantics_->tree().find(nodeId);
    Element* element = semantics_->elementOf(nodeId);
    if (!node || !element || !node->hasAction(SemanticsAction::setValue)) return false;
    auto props = element->semanticsProperties();
    if (!props || !props->onSetValue) return false;
    auto set = props->onSetValue;  // the change may rebuild and drop the element
    set(text);
    return true;
}

bool View::setSemanticsSelection(int nodeId, std::size_t start, std::size_t end) {
    const SemanticsNode* node = semantics_->tree().find(nodeId);
    Element* element = semantics_->elementOf(nodeId);
    if (!node || !element || !node->hasAction(SemanticsAction::setSelection)) return false;
    auto props = element->semanticsProperties();
    if (!props || !props->onSetSelection) return false;
    // Copied for the same reason as in setSemanticsValue().
    auto set = props->onSetSelection;
    set(start, end);
    return true;
}

bool View::performSemanticsAction(int nodeId, SemanticsAction action) {
    const SemanticsNode* node = semantics_->tree().find(nodeId);
    Element* element = semantics_->elementOf(nodeId);
    if (!node || !element || !node->hasAction(action)) return false;
    // These two need a value or a range, which this call cannot carry; they have their own
    // methods.
    if (action == SemanticsAction::setValue || action == SemanticsAction::setSelection) return false;
    if (action == SemanticsAction::press) {
        auto props = element->semanticsProperties();
        if (!props || !props->onPress) return false;
        auto press = props->onPress;  // the press may rebuild and drop the element
        press();
        return true;
    }
    // Focus goes to the first element inside the node that takes keyboard focus.
    RenderElement* target = nullptr;
    // Goes depth first with parents before children. Once a target is found, the check at the top
    // makes the remaining visits return at once.
    std::function<void(Element&)> walk = [&](Element& e) {
        if (target) return;
        if (focus_->takesFocus(e)) {
            target = static_cast<RenderElement*>(&e);
            return;
        }
        e.visitChildren(walk);
    };
    walk(*element);
    if (!target) return false;
    requestFocus(target);
    return true;
}

bool View::handleKey(const KeyEvent& event) {
    if (!event.down) return false;
    // The focused control first, then each object above it (an owner acting on Enter or Escape
    // in its field). While the focused one stays mounted, so do the objects above it; a hook
    // that moves the focus ends the walk.
    if (RenderElement* focused = focus_->focused()) {
        // Holding each WidgetRef keeps the widget alive even if its own key handler causes a
        // rebuild that replaces it.
        std::vector<std::pair<RenderElement*, WidgetRef>> chain;
        for (Element* e = focused; e; e = e->parent())
            if (auto* r = dynamic_cast<RenderElement*>(e)) chain.emplace_back(r, r->widgetRef());
        for (auto& [element, widget] : chain) {
            if (static_cast<const RenderWidget&>(*widget).keyPressed(*element, event)) return true;
            // The key counts as unhandled here, and the Tab, Enter and Escape handling below is
            // skipped, so it does not act on the new focus.
            if (focus_->focused() != focused) return false;
        }
    }
    // Tab ends here whether or not the traversal succeeds, so keyListener_ is not offered it.
    if (event.key == Key::tab) return root_ && focus_->traverse(*root_, !event.shift);
    // If nothing is activated, the key goes on to the listener.
    if ((event.key == Key::enter || event.key == Key::space) && focus_->activate()) return true;
    if (event.key == Key::escape && focus_->focused()) {
        focus_->request(nullptr);
        return true;
    }
    if (!keyListener_) return false;
    auto listener = keyListener_;  // the listener may replace itself
    return listener(event);
}

bool View::textInput(const TextInputEvent& input) {
    RenderElement* focused = focus_->focused();
    if (!focused || !focused->renderWidget().takesTextInput()) return false;
    // Keeps the widget alive during its own call, since the input may rebuild the field with a new
    // widget.
    WidgetRef keep = focused->widgetRef();
    static_cast<const RenderWidget&>(*keep).textInput(*focused, input);
    return true;
}

bool View::wantsTextInput() const {
    RenderElement* focused = focus_->focused();
    return focused && focused->renderWidget().takesTextInput();
}

std::optional<Rect> View::textInputCaret() const {
    RenderElement* focused = focus_->focused();
    if (!focused || !focused->renderWidget().takesTextInput()) return std::nullopt;
    auto caret = focused->renderWidget().caretRect(*focused);
    if (!caret) return std::nullopt;
    // The widget gives its caret in its own coordinates. A caret at 12,3 in a field at 100,40 is
    // reported as 112,43 with its size unchanged.
    Offset origin = focused->globalOffset();
    return Rect{caret->x + origin.x, caret->y + origin.y, caret->width, caret->height};
}

void View::updateTextInput() {
    bool active = wantsTextInput();
    auto caret = textInputCaret();
    // Runs in every frame, so the backend hears only of a real change.
    if (active == textInputActive_ && caret == textInputCaret_) return;
    textInputActive_ = active;
    textInputCaret_ = caret;
    backend_.textInputChanged(active, caret);
}

// Returns 1, 2 or 3 and then starts over at 1. Each press is compared with the one before, not
// with the first, so three presses 300 ms apart still count as a triple click. After a press at x
// 10, one at x 14 is near enough, but a following one at x 19 is 5 away and counts as 1.
int View::countClick(Offset position) {
    // Presses close together in time and place count as one double (or triple) click.
    constexpr Milliseconds kDoubleClickTime{400};
    constexpr double kDoubleClickDistance = 4;
    // Without an event loop the time stays 0, and distance alone decides.
    const Milliseconds now = EventLoop::hasCurrent() ? EventLoop::current().now() : Milliseconds(0);
    const bool near = std::abs(position.x - lastPressPosition_.x) <= kDoubleClickDistance &&
                      std::abs(position.y - lastPressPosition_.y) <= kDoubleClickDistance;
    clickCount_ = near && now - lastPressTime_ <= kDoubleClickTime ? clickCount_ % 3 + 1 : 1;
    lastPressTime_ = now;
    lastPressPosition_ = position;
    return clickCount_;
}

void View::updateHover() {
    HitTestResult path;
    if (pointerInside_ && root_) root_->hitTest(pointer_, path);
    // With the pointer outside, the path is empty, which tells the router that nothing is hovered.
    pointerRouter_->hover(path);
}

void View::handlePointer(const PointerEvent& event) {
    pointer_ = event.position;
    pointerInside_ = event.kind != PointerEvent::Kind::leave;
    // Input arrives between frames; make sure the tree it is tested against is current.
    if (!drawing_) {
        buildDirty();
        layoutIfNeeded();
    }
    updateHover();
    switch (event.kind) {
        case PointerEvent::Kind::down: {
            RenderElement* pressed = pointerRouter_->press(event.position, countClick(event.position), event.shift);
            // Using the pointer ends keyboard navigation: the focus ring goes. A text field
            // pressed takes the focus instead.
            bool focuses = pressed && pressed->renderWidget().focusesOnPress() && focus_->takesFocus(*pressed);
            // A press on anything that does not take focus this way clears the current focus.
            focus_->request(focuses ? pressed : nullptr);
            break;
        }
        case PointerEvent::Kind::up:
            pointerRouter_->release(event.position);
            break;
        case PointerEvent::Kind::move:
            pointerRouter_->move(event.position);
            break;
        case PointerEvent::Kind::leave:
            break;
    }
}

}  // namespace veltrin
