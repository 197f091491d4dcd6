/*
 * Keeps a tree of elements in step with the widgets that describe it, and runs layout, painting
 * and hit testing down that tree. Components build one child widget, while render elements take a
 * list of children and hand their behaviour to their widget, passing themselves along. Both send
 * each child through updateChild, which decides whether an element survives with its state or is
 * replaced. A state change only marks its element dirty with the owner; the later rebuild clears
 * the mark and passes the new widget down.
 */
#include "engine/widgets/framework.h"

#include <stdexcept>
#include <typeinfo>

#include "engine/widgets/element_owner.h"

namespace veltrin {

// A different key forces a new element, and so a new state, even when the type is the same.
bool canUpdate(const Widget& oldWidget, const Widget& newWidget) {
    return typeid(oldWidget) == typeid(newWidget) && oldWidget.key == newWidget.key;
}

Element::~Element() = default;

// Each offset is relative to the parent, so offsets of 10, 5 and 3 along the chain add up to 18.
Offset Element::globalOffset() const {
    Offset o;
    for (const Element* e = this; e; e = e->parent_) o = o + e->offset_;
    return o;
}

Size Element::layout(const BoxConstraints& constraints) {
    // The result is constrained again here, so whatever performLayout returns, the stored size
    // respects the parent's limits.
    size_ = constraints.constrain(performLayout(constraints));
    return size_;
}

void Element::paint(PaintContext&, Offset) {}

bool Element::hitTest(Offset, HitTestResult&) { return false; }

void Element::mount(Element* parent, ElementOwner* owner) {
    parent_ = parent;
    owner_ = owner;
    depth_ = parent ? parent->depth_ + 1 : 0;
    // Owner, depth and the mounted flag are set before onMount(), because that builds the
    // children, which take their own depth and owner from here.
    mounted_ = true;
    onMount();
}

void Element::update(WidgetRef newWidget) { widget_ = std::move(newWidget); }

void Element::unmount() {
    // Cleared first, so a markNeedsBuild() from here on is ignored.
    mounted_ = false;
    if (owner_) owner_->elementUnmounted(*this);
}

void Element::markNeedsBuild() {
    if (!mounted_ || !owner_) return;
    // Several changes before the next rebuild reach the owner once; rebuild() resets the flag.
    if (!dirty_) {
        dirty_ = true;
        owner_->markNeedsBuild(*this);
    }
}

// Takes ownership of the old child and returns what belongs in its place: null, the same element,
// or a new mounted one. The caller must store the result.
std::unique_ptr<Element> Element::updateChild(std::unique_ptr<Element> child, const WidgetRef& newWidget) {
    if (!newWidget) {
        if (child) child->unmount();
        return nullptr;
    }
    if (child && canUpdate(child->widget(), *newWidget)) {
        // The very same widget object means nothing changed, so the whole subtree below is
        // skipped.
        if (child->widgetRef() != newWidget) child->update(newWidget);
        return child;
    }
    // The old child is unmounted before its replacement exists, so it lets go of focus handles
    // before the new one attaches.
    if (child) child->unmount();
    auto fresh = newWidget->createElement();
    fresh->mount(this, owner_);
    if (owner_) owner_->markNeedsLayout();
    return fresh;
}

// ---- Components -------------------------------------------------------------------------

void ComponentElement::rebuild() {
    // Cleared before build(), so a change made during the build marks the element again.
    dirty_ = false;
    WidgetRef built = build();
    child_ = updateChild(std::move(child_), built);
}

void ComponentElement::visitChildren(const std::function<void(Element&)>& visitor) {
    if (child_) visitor(*child_);
}

// Moves the point into the child's coordinates and adds no entry of its own, so components do not
// appear in hit results.
bool ComponentElement::hitTest(Offset local, HitTestResult& result) {
    return child_ && child_->hitTest(local - child_->offset(), result);
}

void ComponentElement::paint(PaintContext& context, Offset origin) {
    if (child_) child_->paint(context, origin + child_->offset());
}

void ComponentElement::unmount() {
    // Descendants go first, while this element is still mounted.
    if (child_) child_->unmount();
    Element::unmount();
}

void ComponentElement::update(WidgetRef newWidget) {
    Element::update(std::move(newWidget));
    rebuild();
}

Size ComponentElement::performLayout(const BoxConstraints& constraints) {
    // A component has no box of its own: it takes its child's size, or the smallest allowed one
    // without a child.
    if (!child_) return constraints.smallest();
    child_->setOffset({});
    return child_->layout(constraints);
}

namespace {
class StatelessElement : public ComponentElement {
public:
    using ComponentElement::ComponentElement;

protected:
    // The cast holds because StatelessWidget creates this element and canUpdate() lets only the
    // same type replace the widget.
    WidgetRef build() override { return static_cast<const StatelessWidget&>(*widget_).build(*this); }
};
}  // namespace

std::unique_ptr<Element> StatelessWidget::createElement() const {
    return std::make_unique<StatelessElement>(shared_from_this());
}

std::unique_ptr<Element> StatefulWidget::createElement() const {
    // The state is made once per element, which is why it outlives the widgets that replace each
    // other. shared_from_this() requires the widget to be owned by a shared_ptr.
    return std::make_unique<StatefulElement>(shared_from_this(), createState());
}

StatefulElement::StatefulElement(WidgetRef widget, std::unique_ptr<State> state)
    : ComponentElement(std::move(widget)), state_(std::move(state)) {
    // Set on construction so that context() already works in initState().
    state_->element_ = this;
}

void StatefulElement::onMount() {
    // Set before initState(), since setState() throws on a state that is not mounted.
    state_->mounted_ = true;
    state_->initState();
    rebuild();
}

WidgetRef StatefulElement::build() { return state_->build(*this); }

void StatefulElement::update(WidgetRef newWidget) {
    // Holds the old widget until didUpdateWidget() has compared it with the new one; baseWidget()
    // already gives the new one by then.
    WidgetRef old = widget_;
    // Not ComponentElement::update: that rebuilds at once, and the state must hear of the new
    // widget first.
    Element::update(std::move(newWidget));  // NOLINT(bugprone-parent-virtual-call)
    state_->didUpdateWidget(static_cast<const StatefulWidget&>(*old));
    rebuild();
}

void StatefulElement::unmount() {
    ComponentElement::unmount();
    // dispose() runs between these two steps: context() still works in it, but setState() throws.
    state_->mounted_ = false;
    state_->dispose();
    // Operations still under way may hold the state; it must not reach back to this element.
    state_->element_ = nullptr;
}

BuildContext& State::context() const {
    if (!element_) throw std::logic_error("State is not attached to the screen");
    return *element_;
}

const StatefulWidget& State::baseWidget() const { return static_cast<const StatefulWidget&>(element_->widget()); }

// Applies the change at once and only asks for a rebuild, which the owner runs later. Work that
// finishes after unmounting must not call it, or it throws. An empty function just requests the
// rebuild.
void State::setState(const std::function<void()>& change) {
    if (!mounted_) throw std::logic_error("setState called on a state that is no longer mounted");
    if (!element_) throw std::logic_error("setState called on a state without element");
    if (change) change();
    element_->markNeedsBuild();
}

// ---- Render objects ---------------------------------------------------------------------

void RenderWidget::paint(RenderElement& self, PaintContext& context, Offset origin) const {
    self.paintChildren(context, origin);
}

std::unique_ptr<Element> RenderWidget::createElement() const {
    return std::make_unique<RenderElement>(shared_from_this());
}

void RenderElement::visitChildren(const std::function<void(Element&)>& visitor) {
    for (auto& c : children_)
        if (c) visitor(*c);
}

void RenderElement::paintChildren(PaintContext& context, Offset origin) {
    for (auto& c : children_)
        if (c) c->paint(context, origin + c->offset());
}

void RenderElement::paint(PaintContext& context, Offset origin) {
    // Children painted by the widget receive the same raised context, so the whole subtree goes
    // above the native views.
    if (renderWidget().paintsAboveNativeViews()) {
        PaintContext above = context.aboveNativeViews();
        renderWidget().paint(*this, above, origin);
    } else {
        renderWidget().paint(*this, context, origin);
    }
}

bool RenderElement::hitTest(Offset local, HitTestResult& result) {
    // The right and bottom edges are outside: a width of 100 takes x from 0 to just below 100, so
    // neighbours that touch do not both claim the shared edge.
    if (local.x < 0 || local.y < 0 || local.x >= size().width || local.y >= size().height) {
        // Children may still overhang (tooltips are in the overlay, so nothing here does).
        return false;
    }
    // Goes backwards through the paint order, so where children overlap the one painted last is
    // asked first.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        if (*it && (*it)->hitTest(local - (*it)->offset(), result)) {
            // Entries run from the deepest element outwards. This element may stay out of the list
            // and still report the hit its child took.
            if (renderWidget().hitTestSelf(*this, local)) result.push_back(this);
            return true;
        }
    }
    if (renderWidget().hitTestSelf(*this, local)) {
        result.push_back(this);
        return true;
    }
    return false;
}

void RenderElement::onMount() {
    dirty_ = false;
    updateChildren();
    // Children are mounted by now, so they register with the owner before their parent. The focus
    // handle comes last because attaching may carry out a waiting focus request at once.
    if (renderWidget().animates() && owner()) owner()->addAnimation(*this);
    if (renderWidget().focusable() && owner()) owner()->addFocusable(*this);
    if (FocusHandle* handle = renderWidget().focusHandle()) handle->attach(*this);
}

void RenderElement::update(WidgetRef newWidget) {
    // Read before the swap, since renderWidget() answers for the new widget afterwards.
    FocusHandle* before = renderWidget().focusHandle();
    // The cache stays: each widget keeps in it what it made together with what it made it from,
    // and makes it again only when those differ (a rebuild of the same screen reshapes no text
    // and decodes no image).
    Element::update(std::move(newWidget));
    if (FocusHandle* after = renderWidget().focusHandle(); after != before) {
        if (before) before->detach(*this);
        if (after) after->attach(*this);
    }
    updateChildren();
    if (owner()) owner()->markNeedsLayout();
}

// Children are matched by position alone. Putting X before A and B compares X with A's element and
// A with B's, and mounts a new element for B. A key does not let an element move to another place;
// it only prevents a wrong match. A null widget keeps its place as an empty entry.
void RenderElement::updateChildren() {
    auto widgets = renderWidget().children();
    std::vector<std::unique_ptr<Element>> next;
    next.reserve(widgets.size());
    for (std::size_t i = 0; i < widgets.size(); ++i) {
        std::unique_ptr<Element> old = i < children_.size() ? std::move(children_[i]) : nullptr;
        next.push_back(updateChild(std::move(old), widgets[i]));
    }
    // Going from three children to two leaves the third unmatched; it must be unmounted before the
    // assignment below destroys it.
    for (std::size_t i = widgets.size(); i < children_.size(); ++i)
        if (children_[i]) children_[i]->unmount();
    children_ = std::move(next);
}

void RenderElement::unmount() {
    for (auto& c : children_)
        if (c) c->unmount();
    // Removed before Element::unmount(), which tells the owner that this element is gone.
    if (renderWidget().animates() && owner()) owner()->removeAnimation(*this);
    if (FocusHandle* handle = renderWidget().focusHandle()) handle->detach(*this);
    Element::unmount();
}

FocusHandle::~FocusHandle() = default;

// A request made before the handle is attached is remembered and carried out by attach().
void FocusHandle::requestFocus() {
    if (element_ && element_->owner()) {
        pending_ = false;
        element_->owner()->requestFocus(element_);
    } else {
        pending_ = true;
    }
}

void FocusHandle::attach(RenderElement& element) {
    element_ = &element;
    if (pending_) requestFocus();
}

void FocusHandle::detach(const RenderElement& element) {
    // The handle may already belong to another element: if B attached before A was unmounted, A's
    // late detach must not cut B off.
    if (element_ != &element) return;
    element_ = nullptr;
    // Leaving the tree counts as losing the focus, so the handle does not go on reporting it.
    if (focused_) focusChanged(false);
}

void FocusHandle::focusChanged(bool focused) {
    // Losing the focus can be reported both by detach() and by the focus manager; the hook hears
    // of it once.
    if (focused == focused_) return;
    focused_ = focused;
    if (onFocusChange) {
        auto hook = onFocusChange;  // the hook may replace itself
        hook(focused);
    }
}

Size RenderElement::performLayout(const BoxConstraints& constraints) {
    // The widget's answer is still unconstrained here; Element::layout() fits it to the limits.
    Size size = renderWidget().layout(*this, constraints);
    // Its place is known once the whole tree is laid out; the owner collects it then.
    if (auto id = renderWidget().platformViewId(); id && owner()) owner()->platformViewLaidOut(*id, *this);
    return size;
}

}  // namespace veltrin
