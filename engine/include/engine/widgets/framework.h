#pragma once

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/canvas.h"
#include "engine/geometry.h"
#include "engine/widgets/key_event.h"
#include "engine/widgets/paint_context.h"
#include "engine/widgets/semantics.h"

namespace veltrin {

class Element;
class ElementOwner;
class State;
using BuildContext = Element;

// An immutable description of part of the screen. Widgets are shared and never change after
// construction; the element tree keeps what must persist (state objects, layout results).
class Widget : public std::enable_shared_from_this<Widget> {
public:
    virtual ~Widget() = default;
    std::string key;  // optional: tells apart siblings of the same type
    virtual std::unique_ptr<Element> createElement() const = 0;
};
using WidgetRef = std::shared_ptr<const Widget>;

bool canUpdate(const Widget& oldWidget, const Widget& newWidget);

enum class Cursor { basic, click, text };

class RenderElement;
// The render objects under a point, deepest first.
using HitTestResult = std::vector<RenderElement*>;

// A node of the live tree. Component elements build a child widget; render elements lay out
// and paint.
class Element {
public:
    explicit Element(WidgetRef widget) : widget_(std::move(widget)) {}
    virtual ~Element();
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    const Widget& widget() const { return *widget_; }
    WidgetRef widgetRef() const { return widget_; }
    Element* parent() const { return parent_; }
    // Whatever hosts the tree (null until mounted).
    ElementOwner* owner() const { return owner_; }
    bool mounted() const { return mounted_; }
    int depth() const { return depth_; }

    // Layout results, in logical pixels. offset is relative to the parent element's origin.
    Size size() const { return size_; }
    Offset offset() const { return offset_; }
    void setOffset(Offset o) { offset_ = o; }
    Offset globalOffset() const;
    Rect globalRect() const { return Rect{globalOffset().x, globalOffset().y, size_.width, size_.height}; }

    Size layout(const BoxConstraints& constraints);
    virtual void paint(PaintContext& context, Offset origin);
    virtual bool hitTest(Offset local, HitTestResult& result);

    virtual void visitChildren(const std::function<void(Element&)>& visitor) = 0;

    // What this element tells assistive technology about itself: nothing (the default) makes
    // no node, and its descendants' nodes join the nearest node above.
    virtual std::optional<SemanticsProperties> semanticsProperties() const { return std::nullopt; }
    // Hides this element and everything below it from assistive technology.
    virtual bool excludesSemantics() const { return false; }

    // The nearest ancestor (or this) whose element has the given type.
    template <typename E>
    E* findAncestor() {
        for (Element* e = this; e; e = e->parent_)
            if (auto* match = dynamic_cast<E*>(e)) return match;
        return nullptr;
    }

    void mount(Element* parent, ElementOwner* owner);
    virtual void update(WidgetRef newWidget);
    virtual void unmount();
    virtual void rebuild() {}
    void markNeedsBuild();
    bool dirty() const { return dirty_; }

protected:
    virtual Size performLayout(const BoxConstraints& constraints) = 0;
    virtual void onMount() {}
    std::unique_ptr<Element> updateChild(std::unique_ptr<Element> child, const WidgetRef& newWidget);
    void setSize(Size s) { size_ = s; }

    WidgetRef widget_;
    bool dirty_ = true;

private:
    Element* parent_ = nullptr;
    ElementOwner* owner_ = nullptr;
    bool mounted_ = false;
    int depth_ = 0;
    Size size_;
    Offset offset_;
};

// ---- Components -------------------------------------------------------------------------

class ComponentElement : public Element {
public:
    using Element::Element;
    void rebuild() override;
    void visitChildren(const std::function<void(Element&)>& visitor) override;
    bool hitTest(Offset local, HitTestResult& result) override;
    void paint(PaintContext& context, Offset origin) override;
    void unmount() override;
    void update(WidgetRef newWidget) override;

protected:
    virtual WidgetRef build() = 0;
    Size performLayout(const BoxConstraints& constraints) override;
    void onMount() override { rebuild(); }
    std::unique_ptr<Element> child_;
};

class StatelessWidget : public Widget {
public:
    virtual WidgetRef build(BuildContext& context) const = 0;
    std::unique_ptr<Element> createElement() const override;
};

class StatefulWidget : public Widget {
public:
    virtual std::unique_ptr<State> createState() const = 0;
    std::unique_ptr<Element> createElement() const override;
};

class StatefulElement;

// The part of a stateful widget that lives across rebuilds. Shared, so that an asynchronous
// operation of a state can keep it alive (and test `mounted`) after its screen is removed.
class State : public std::enable_shared_from_this<State> {
public:
    virtual ~State() = default;
    virtual void initState() {}
    virtual WidgetRef build(BuildContext& context) = 0;
    virtual void didUpdateWidget(const StatefulWidget& /*oldWidget*/) {}
    virtual void dispose() {}

    // True from before initState until dispose; never true again afterwards.
    bool mounted() const { return mounted_; }
    BuildContext& context() const;
    const StatefulWidget& baseWidget() const;
    // The first state of type S in the subtree below this state's element, or null.
    template <typename S>
    S* findStateBelow();

protected:
    // The one way to change state: runs the change and schedules a rebuild. Calling it on a
    // state that is no longer mounted is a programming error and throws.
    void setState(const std::function<void()>& change);

private:
    friend class StatefulElement;
    StatefulElement* element_ = nullptr;
    bool mounted_ = false;
};

// Typed access to the widget from a State subclass.
template <typename W>
class StateOf : public State {
public:
    const W& widget() const { return static_cast<const W&>(baseWidget()); }
};

class StatefulElement : public ComponentElement {
public:
    StatefulElement(WidgetRef widget, std::unique_ptr<State> state);
    State& state() { return *state_; }
    void update(WidgetRef newWidget) override;
    void unmount() override;

protected:
    WidgetRef build() override;
    void onMount() override;

private:
    std::shared_ptr<State> state_;
};

template <typename S>
S* State::findStateBelow() {
    if (!element_ || !mounted_) return nullptr;
    S* found = nullptr;
    std::function<void(Element&)> walk = [&](Element& e) {
        if (found) return;
        if (auto* se = dynamic_cast<StatefulElement*>(&e))
            if (auto* s = dynamic_cast<S*>(&se->state())) {
                found = s;
                return;
            }
        e.visitChildren(walk);
    };
    static_cast<Element&>(*element_).visitChildren(walk);
    return found;
}

// ---- Render objects ---------------------------------------------------------------------

// What the pointer does over a render object that listens to it.
enum class PointerPhase { enter, exit, down, cancel, tap };

// A press followed while the button is held: where it started, each move, and the release.
enum class DragPhase { start, update, end };
struct PointerDetails {
    Offset local;        // in the pressed element's own box
    int clickCount = 1;  // 2 for a double click, 3 for a triple
    bool shift = false;
};

class FocusHandle;

// A widget that lays out and paints itself. Its layout state lives in the element; anything
// it wants to keep between frames (a shaped text, a decoded image) goes in the element's cache.
class RenderWidget : public Widget {
public:
    virtual std::vector<WidgetRef> children() const { return {}; }
    virtual Size layout(RenderElement& self, const BoxConstraints& constraints) const = 0;
    virtual void paint(RenderElement& self, PaintContext& context, Offset origin) const;
    // Whether a point inside this element's box counts as a hit on it (children are tested
    // separately, first).
    virtual bool hitTestSelf(const RenderElement& /*self*/, Offset /*local*/) const { return false; }
    // Paints above native child views (tooltips, notices).
    virtual bool paintsAboveNativeViews() const { return false; }
    // Repaints on every frame while mounted (indeterminate indicators).
    virtual bool animates() const { return false; }

    // Pointer hooks. Whether it hears the pointer over its box (enter and exit); whether a press
    // there is its own (the deepest such object takes a press); the cursor it asks for while
    // hovered; and what it does in each phase. A hook may rebuild the screen: whoever calls it
    // keeps the widget alive for the call.
    virtual bool listensToPointer() const { return false; }
    virtual bool takesPress() const { return false; }
    virtual Cursor cursor() const { return Cursor::basic; }
    virtual void pointer(PointerPhase /*phase*/) const {}
    // Follows a press it took to its release, with where the pointer is (text selection).
    virtual void drag(RenderElement& /*self*/, DragPhase /*phase*/, const PointerDetails& /*details*/) const {}

    // Focus hooks. Takes part in keyboard focus (in tree order); hears when it gains or loses
    // the focus; Enter or Space while it has the focus (false: it has no use for them, and the
    // key goes on to the view's key listener).
    virtual bool focusable() const { return false; }
    virtual void focusChanged(bool /*focused*/) const {}
    virtual bool activate() const { return false; }
    // A press on it gives it the focus (a text field), where other controls leave the pointer
    // without a focus ring.
    virtual bool focusesOnPress() const { return false; }
    // The keys while it or an element below it has the focus, the focused one first, then its
    // ancestors; true when it used the key (false: it goes on up, then to the view).
    virtual bool keyPressed(RenderElement& /*self*/, const KeyEvent& /*event*/) const { return false; }
    // Text typed or composed by the keyboard's input method, while it has the focus; and where
    // its caret is (in its own box) so the input method can place its windows beside it.
    virtual bool takesTextInput() const { return false; }
    virtual void textInput(RenderElement& /*self*/, const TextInputEvent& /*input*/) const {}
    virtual std::optional<Rect> caretRect(const RenderElement& /*self*/) const { return std::nullopt; }
    // The handle through which its builder moves the focus to it.
    virtual FocusHandle* focusHandle() const { return nullptr; }

    // The native child view (by id) whose box this is, if it is one. Such a box is reported to
    // the backend after each layout, and if it takes part in focus, focus moves into the
    // native child.
    virtual std::optional<int> platformViewId() const { return std::nullopt; }
    // Its node in the semantics tree, if it makes one.
    virtual std::optional<SemanticsProperties> semantics(const RenderElement& /*self*/) const { return std::nullopt; }
    // Hidden, with its subtree, from assistive technology (it repeats what a node says already).
    virtual bool excludesSemantics() const { return false; }
    std::unique_ptr<Element> createElement() const override;
};

class RenderElement : public Element {
public:
    using Element::Element;
    const RenderWidget& renderWidget() const { return static_cast<const RenderWidget&>(*widget_); }
    std::vector<std::unique_ptr<Element>>& children() { return children_; }
    void visitChildren(const std::function<void(Element&)>& visitor) override;
    void paint(PaintContext& context, Offset origin) override;
    bool hitTest(Offset local, HitTestResult& result) override;
    void update(WidgetRef newWidget) override;
    void unmount() override;
    void paintChildren(PaintContext& context, Offset origin);
    std::optional<SemanticsProperties> semanticsProperties() const override { return renderWidget().semantics(*this); }
    bool excludesSemantics() const override { return renderWidget().excludesSemantics(); }

    std::any cache;  // free for the widget's use

protected:
    Size performLayout(const BoxConstraints& constraints) override;
    void onMount() override;

private:
    void updateChildren();
    std::vector<std::unique_ptr<Element>> children_;
};

// Lets the owner of a focusable widget give it the keyboard focus and hear when it gains or
// loses it. The owner keeps it and hands it to the widget; the element showing the widget
// attaches itself while mounted. A request while nothing is attached waits for the element.
class FocusHandle {
public:
    FocusHandle() = default;
    ~FocusHandle();
    FocusHandle(const FocusHandle&) = delete;
    FocusHandle& operator=(const FocusHandle&) = delete;

    void requestFocus();
    bool hasFocus() const { return focused_; }
    std::function<void(bool)> onFocusChange;

    // For the element and the focus manager.
    void attach(RenderElement& element);
    void detach(const RenderElement& element);
    void focusChanged(bool focused);

private:
    RenderElement* element_ = nullptr;
    bool pending_ = false;
    bool focused_ = false;
};

}  // namespace veltrin
