#include "engine/widgets/view.h"

#include <algorithm>
#include <utility>

#include "engine/widgets/input.h"
#include "widgets/semantics_owner.h"
#include "widgets/top_layer.h"

namespace veltrin {

namespace {

// The view's own root above the application's: the application's tree, then the overlay
// entries, each laid out against the whole view.
class ViewRootWidget : public RenderWidget {
public:
    ViewRootWidget(WidgetRef app, std::vector<WidgetRef> overlay) : app(std::move(app)), overlay(std::move(overlay)) {}
    WidgetRef app;
    std::vector<WidgetRef> overlay;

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
            kids[i]->layout(i == 0 ? BoxConstraints::tight(constraints.biggest()) : constraints.loosen());
        }
        return constraints.biggest();
    }
};

class EmptyWidget : public RenderWidget {
public:
    Size layout(RenderElement&, const BoxConstraints& c) const override { return c.smallest(); }
};

const PointerListener* listenerOf(Element* e) { return dynamic_cast<const PointerListener*>(&e->widget()); }
const FocusTarget* focusTargetOf(Element* e) { return dynamic_cast<const FocusTarget*>(&e->widget()); }

}  // namespace

View::View(ViewBackend& backend) : backend_(backend), semantics_(std::make_unique<SemanticsOwner>()) {}

View::~View() { clear(); }

void View::clear() {
    if (root_) {
        root_->unmount();
        root_.reset();
    }
    overlay_.clear();
    dirty_.clear();
    hovered_.clear();
    pressed_ = nullptr;
    focused_ = nullptr;
    animations_.clear();
    focusables_.clear();
    rootWidget_.reset();
    semantics_->clear();
    for (auto& [id, rect] : platformViewsPlaced_) backend_.placePlatformView(id, std::nullopt);
    platformViewsPlaced_.clear();
}

void View::setRoot(WidgetRef root) {
    rootWidget_ = std::move(root);
    rebuildOverlayRoot();
}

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
    if (frameRequested_) return;
    frameRequested_ = true;
    backend_.requestFrame();
}

void View::addPostFrameCallback(std::function<void()> callback) {
    postFrame_.push_back(std::move(callback));
    scheduleFrame();
}

void View::markNeedsBuild(Element& element) {
    dirty_.push_back(&element);
    needsLayout_ = true;
    scheduleFrame();
}

void View::buildDirty() {
    while (!dirty_.empty()) {
        auto batch = std::move(dirty_);
        dirty_.clear();
        std::sort(batch.begin(), batch.end(), [](Element* a, Element* b) { return a->depth() < b->depth(); });
        // Restored however the batch ends (a rebuild may throw), and for a nested build.
        struct Building {
            std::vector<Element*>*& current;
            std::vector<Element*>* outer;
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
    if (overlayChanged_) {
        overlayChanged_ = false;
        rebuildOverlayRoot();
        buildDirty();
    }
    if (!needsLayout_ || !root_) return;
    needsLayout_ = false;
    root_->setOffset({});
    root_->layout(BoxConstraints::tight(size_));
}

namespace {
Canvas* gTopCanvas = nullptr;
}  // namespace

void View::drawFrame(Canvas& base, Canvas& top, Milliseconds frameTime) {
    frameRequested_ = false;
    frameTime_ = frameTime;
    drawing_ = true;
    buildDirty();
    // Layout is cheap for this tree; a frame always lays out so that animations and platform
    // views see the current sizes.
    needsLayout_ = true;
    layoutIfNeeded();
    platformViewsThisFrame_.clear();
    if (root_) {
        gTopCanvas = &top;
        auto& kids = static_cast<RenderElement&>(*root_).children();
        if (!kids.empty() && kids[0]) kids[0]->paint(base, kids[0]->offset());
        for (std::size_t i = 1; i < kids.size(); ++i)
            if (kids[i]) kids[i]->paint(top, kids[i]->offset());
        gTopCanvas = nullptr;
    }
    // Native children follow the rectangles reserved in this frame; the others are hidden.
    for (auto& [id, rect] : platformViewsThisFrame_) {
        auto it = platformViewsPlaced_.find(id);
        if (it == platformViewsPlaced_.end() || !(it->second == rect)) backend_.placePlatformView(id, rect);
    }
    for (auto& [id, rect] : platformViewsPlaced_)
        if (!platformViewsThisFrame_.count(id)) backend_.placePlatformView(id, std::nullopt);
    platformViewsPlaced_ = platformViewsThisFrame_;
    updateSemantics();
    drawing_ = false;
    ++framesDrawn_;
    updateHover();
    auto callbacks = std::move(postFrame_);
    postFrame_.clear();
    for (auto& cb : callbacks) cb();
    if (!animations_.empty()) scheduleFrame();
}

Canvas* topLayerCanvas() { return gTopCanvas; }

void View::reportPlatformView(int viewId, const Rect& rect) { platformViewsThisFrame_[viewId] = rect; }

void View::insertOverlay(std::shared_ptr<OverlayEntry> entry) {
    overlay_.push_back(std::move(entry));
    markOverlayChanged();
}

void View::removeOverlay(const std::shared_ptr<OverlayEntry>& entry) {
    auto it = std::find(overlay_.begin(), overlay_.end(), entry);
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
    if (building_) std::replace(building_->begin(), building_->end(), &element, static_cast<Element*>(nullptr));
    std::erase(hovered_, &element);
    if (pressed_ == &element) pressed_ = nullptr;
    if (focused_ == &element) focused_ = nullptr;
    animations_.erase(&element);
    focusables_.erase(&element);
    semantics_->forget(element);
}

void View::addAnimation(Element& element) {
    animations_.insert(&element);
    scheduleFrame();
}

void View::removeAnimation(Element& element) { animations_.erase(&element); }

void View::addFocusable(Element& element) { focusables_.insert(&element); }

void View::visitAll(const std::function<void(Element&)>& visitor) {
    std::function<void(Element&)> walk = [&](Element& e) {
        visitor(e);
        e.visitChildren(walk);
    };
    if (root_) walk(*root_);
}

std::vector<Element*> View::focusOrder() {
    std::vector<Element*> order;
    visitAll([&](Element& e) {
        if (focusables_.count(&e)) order.push_back(&e);
    });
    return order;
}

void View::requestFocus(Element* element) {
    if (element == focused_) return;
    Element* previous = focused_;
    focused_ = element;
    // Assistive technology follows keyboard focus: the next frame tells it.
    scheduleFrame();
    if (previous)
        if (auto* t = focusTargetOf(previous); t && t->onFocusChange) t->onFocusChange(false);
    if (element)
        if (auto* t = focusTargetOf(element); t && t->onFocusChange) t->onFocusChange(true);
}

void View::updateSemantics() {
    bool changed = semantics_->update(
        root_.get(), size_, [this](const Element& e) { return focusables_.count(const_cast<Element*>(&e)) > 0; },
        focused_);
    if (changed) backend_.semanticsChanged(semantics_->tree());
    for (auto& text : semantics_->takeAnnouncements()) backend_.announce(text);
}

const SemanticsNode& View::semantics() const { return semantics_->tree(); }

bool View::performSemanticsAction(int nodeId, SemanticsAction action) {
    const SemanticsNode* node = semantics_->tree().find(nodeId);
    Element* element = semantics_->elementOf(nodeId);
    if (!node || !element || !node->hasAction(action)) return false;
    if (action == SemanticsAction::press) {
        auto props = element->semanticsProperties();
        if (!props || !props->onPress) return false;
        auto press = props->onPress;  // the press may rebuild and drop the element
        press();
        return true;
    }
    // Focus goes to the first element inside the node that takes keyboard focus.
    Element* target = nullptr;
    std::function<void(Element&)> walk = [&](Element& e) {
        if (target) return;
        if (focusables_.count(&e)) {
            target = &e;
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
    if (event.key == Key::tab) {
        auto order = focusOrder();
        if (order.empty()) return false;
        auto it = std::find(order.begin(), order.end(), focused_);
        std::size_t index;
        if (it == order.end()) {
            index = event.shift ? order.size() - 1 : 0;
        } else {
            auto pos = static_cast<std::size_t>(it - order.begin());
            index = event.shift ? (pos + order.size() - 1) % order.size() : (pos + 1) % order.size();
        }
        requestFocus(order[index]);
        return true;
    }
    if ((event.key == Key::enter || event.key == Key::space) && focused_) {
        if (auto* t = focusTargetOf(focused_); t && t->onActivate) {
            auto activate = t->onActivate;  // the action may rebuild and drop the widget
            activate();
            return true;
        }
    }
    if (event.key == Key::escape && focused_) {
        requestFocus(nullptr);
        return true;
    }
    if (!keyListener_) return false;
    auto listener = keyListener_;  // the listener may replace itself
    return listener(event);
}

void View::updateHover() {
    std::vector<Element*> path;
    if (pointerInside_ && root_) root_->hitTest(pointer_, path);
    std::vector<Element*> listeners;
    for (Element* e : path)
        if (listenerOf(e)) listeners.push_back(e);
    // Exits first (deepest first), then enters (outermost first).
    auto previous = hovered_;
    hovered_ = listeners;
    for (Element* e : previous)
        if (std::find(listeners.begin(), listeners.end(), e) == listeners.end())
            if (auto* l = listenerOf(e); l && l->onExit) l->onExit();
    for (auto it = listeners.rbegin(); it != listeners.rend(); ++it)
        if (std::find(previous.begin(), previous.end(), *it) == previous.end())
            if (auto* l = listenerOf(*it); l && l->onEnter) l->onEnter();
    Cursor cursor = Cursor::basic;
    for (Element* e : hovered_) {
        if (auto* l = listenerOf(e); l && l->cursor != Cursor::basic) {
            cursor = l->cursor;
            break;
        }
    }
    if (cursor != cursor_) {
        cursor_ = cursor;
        backend_.setCursor(cursor);
    }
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
            pressed_ = nullptr;
            for (Element* e : hovered_) {
                auto* l = listenerOf(e);
                if (l && (l->onTap || l->onDown)) {
                    pressed_ = e;
                    if (l->onDown) l->onDown();
                    break;
                }
            }
            // Using the pointer ends keyboard navigation: the focus ring goes.
            if (focused_) requestFocus(nullptr);
            break;
        }
        case PointerEvent::Kind::up: {
            Element* target = std::exchange(pressed_, nullptr);
            if (!target) break;
            bool inside = std::find(hovered_.begin(), hovered_.end(), target) != hovered_.end();
            auto* l = listenerOf(target);
            if (!l) break;
            if (inside) {
                auto tap = l->onTap;  // the tap may rebuild and replace the widget
                if (tap) tap();
            } else if (l->onCancel) {
                l->onCancel();
            }
            break;
        }
        case PointerEvent::Kind::leave:
        case PointerEvent::Kind::move:
            break;
    }
}

}  // namespace veltrin
