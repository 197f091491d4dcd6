#include "widgets/focus_manager.h"

#include <algorithm>

#include "engine/widgets/view.h"

namespace veltrin {

namespace {

// A hook may rebuild the screen and replace the element's widget: the call keeps it alive.
const RenderWidget& hold(RenderElement& element, WidgetRef& keep) {
    keep = element.widgetRef();
    return static_cast<const RenderWidget&>(*keep);
}

}  // namespace

void FocusManager::forget(const Element& element) {
    focusables_.erase(&element);
    if (focused_ == &element) focused_ = nullptr;
}

void FocusManager::clear() {
    focusables_.clear();
    focused_ = nullptr;
}

bool FocusManager::takesFocus(const Element& element) const { return focusables_.count(&element) > 0; }

std::vector<RenderElement*> FocusManager::order(Element& root) const {
    std::vector<RenderElement*> order;
    std::function<void(Element&)> walk = [&](Element& e) {
        // Only render elements are ever added.
        if (focusables_.count(&e)) order.push_back(static_cast<RenderElement*>(&e));
        e.visitChildren(walk);
    };
    walk(root);
    return order;
}

void FocusManager::request(RenderElement* element) {
    if (element == focused_) return;
    RenderElement* previous = focused_;
    focused_ = element;
    if (focusChanged_) focusChanged_();
    WidgetRef keep;
    if (previous) {
        const RenderWidget& widget = hold(*previous, keep);
        widget.focusChanged(false);
        if (FocusHandle* handle = widget.focusHandle()) handle->focusChanged(false);
    }
    // The previous one's hook may have rebuilt the screen and unmounted the new one.
    if (element && element == focused_) {
        const RenderWidget& widget = hold(*element, keep);
        widget.focusChanged(true);
        if (FocusHandle* handle = widget.focusHandle(); handle && element == focused_) handle->focusChanged(true);
    }
}

bool FocusManager::moveTo(RenderElement& candidate, bool forward) {
    if (auto viewId = candidate.renderWidget().platformViewId()) {
        if (!backend_.focusPlatformView(*viewId, forward)) return false;
    }
    request(&candidate);
    return true;
}

bool FocusManager::traverse(Element& root, bool forward) {
    auto all = order(root);
    if (all.empty()) return false;
    const auto n = static_cast<std::ptrdiff_t>(all.size());
    auto it = std::find(all.begin(), all.end(), focused_);
    // Where the walk starts: the focused object, or just outside either end.
    std::ptrdiff_t index = it != all.end() ? it - all.begin() : (forward ? -1 : n);
    for (std::ptrdiff_t step = 0; step < n; ++step) {
        index = ((forward ? index + 1 : index - 1) % n + n) % n;
        if (all[index] == focused_) break;  // around once: nothing else takes it
        if (moveTo(*all[index], forward)) return true;
    }
    return focused_ != nullptr;
}

void FocusManager::platformViewFocused(Element& root, int viewId) {
    for (RenderElement* e : order(root)) {
        if (e->renderWidget().platformViewId() == viewId) {
            request(e);
            return;
        }
    }
}

void FocusManager::keyboardFocusEntered(Element& root, bool forward) {
    if (!focused_ || !focused_->renderWidget().platformViewId()) return;
    RenderElement* left = focused_;
    traverse(root, forward);
    // Nothing else takes focus: the view has it, with no object focused.
    if (focused_ == left) request(nullptr);
}

bool FocusManager::activate() {
    if (!focused_) return false;
    WidgetRef keep;
    return hold(*focused_, keep).activate();
}

}  // namespace veltrin
