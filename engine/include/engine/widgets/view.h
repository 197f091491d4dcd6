#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/canvas.h"
#include "engine/event_loop.h"
#include "engine/widgets/element_owner.h"
#include "engine/widgets/framework.h"
#include "engine/widgets/key_event.h"
#include "engine/widgets/semantics.h"

namespace veltrin {

// What a view needs from the platform it runs on (headless surface, GTK widget, Win32 window).
class ViewBackend {
public:
    virtual ~ViewBackend() = default;
    virtual TextSystem& textSystem() = 0;
    // Decodes a PNG; null when the file cannot be read.
    virtual std::shared_ptr<Image> loadImage(const std::string& path) = 0;
    // Asks for drawFrame to be called soon (at the next display refresh).
    virtual void requestFrame() = 0;
    virtual void setCursor(Cursor cursor) = 0;
    // Fits a native child to a rectangle in logical pixels, or hides it (nullopt).
    virtual void placePlatformView(int viewId, std::optional<Rect> rect) = 0;
    // Whether native children cover their rectangles (false: the view paints a placeholder).
    virtual bool hasNativePlatformViews() const = 0;
    // Moves the keyboard focus into a native child, onto its first element (forward) or its
    // last; false when it cannot take the focus (none with that id, hidden, or no native
    // children at all). The backend tells the view when the focus comes back out.
    virtual bool focusPlatformView(int /*viewId*/, bool /*forward*/) { return false; }
    // Gives the keyboard focus back to a native child, where inside it the focus was last (a
    // page's field), not onto its first element.
    virtual bool resumePlatformViewFocus(int viewId) { return focusPlatformView(viewId, true); }
    // The program moved the view's focus onto one of its own controls (a shortcut opening a
    // field while the page had the keyboard): the keyboard comes to the view's own window, so
    // keys reach that control and no longer the native child. Does not activate the window.
    virtual void focusView() {}
    // The semantics tree changed (after a frame); platforms expose it to assistive technology.
    virtual void semanticsChanged(const SemanticsNode& /*root*/) {}
    // A short text for assistive technology to speak when the user is not busy (a notice).
    virtual void announce(const std::string& /*text*/) {}
    // The system's clipboard as text. Backends without one keep it in the process.
    virtual void setClipboardText(const std::string& text) { clipboard_ = text; }
    virtual std::string clipboardText() { return clipboard_; }
    // Whether the focused control takes typed text, and where its caret is (in the view's
    // logical pixels), after each frame in which either changed: the platform's input method
    // follows the focus and places its candidate window by the caret.
    virtual void textInputChanged(bool /*active*/, std::optional<Rect> /*caret*/) {}

private:
    std::string clipboard_;
};

struct PointerEvent {
    enum class Kind { move, down, up, leave } kind = Kind::move;
    Offset position;  // logical pixels
    bool shift = false;
};

class SemanticsOwner;
class PointerRouter;
class FocusManager;
class PlatformViewPlacement;

// The portable core of the engine's view: the element tree, layout, painting, input, focus,
// frames and animations. Backends feed it events and call drawFrame when asked.
class View : public ElementOwner {
public:
    explicit View(ViewBackend& backend);
    ~View() override;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    ViewBackend& backend() { return backend_; }
    // Where application assets live (for images).
    void setAssetResolver(std::function<std::string(const std::string&)> resolver) {
        assetResolver_ = std::move(resolver);
    }
    std::string resolveAsset(const std::string& path) const override {
        return assetResolver_ ? assetResolver_(path) : path;
    }
    void setRoot(WidgetRef root);
    Element* rootElement() { return root_.get(); }
    void clear();  // unmounts everything (states are disposed)

    void setSize(Size logicalSize, double devicePixelRatio);
    Size size() const { return size_; }
    double devicePixelRatio() const { return dpr_; }

    // A frame: rebuild what is dirty, lay out, paint. The base layer lies under native child
    // views, the top layer above them; backends that have no native views pass one canvas twice.
    void drawFrame(Canvas& base, Canvas& top, Milliseconds frameTime);
    bool needsFrame() const { return frameRequested_; }
    void scheduleFrame();
    // Callbacks run once after the next frame has been drawn.
    void addPostFrameCallback(std::function<void()> callback);
    std::uint64_t framesDrawn() const { return framesDrawn_; }
    Milliseconds frameTime() const { return frameTime_; }

    // Input.
    void handlePointer(const PointerEvent& event);
    bool handleKey(const KeyEvent& event);
    // One listener for the keys the focused control does not take (the application's
    // shortcuts); an empty one removes it.
    void setKeyListener(KeyListener listener) override { keyListener_ = std::move(listener); }
    Offset pointerPosition() const { return pointer_; }
    // Text from the input method for the focused control; false when it takes no text.
    bool textInput(const TextInputEvent& input);
    bool wantsTextInput() const;
    // The focused control's caret in the view's logical pixels, if it has one.
    std::optional<Rect> textInputCaret() const;
    // The platform's keyboard focus went into a native child view (a click in it, or Tab).
    void platformViewFocused(int viewId);
    // The platform's keyboard focus came back to the view by Tab (forward) or Shift+Tab: when
    // it comes out of a native child, the focus goes on to the control after (or before) it.
    void keyboardFocusEntered(bool forward);

    // Overlay above everything.
    void insertOverlay(std::shared_ptr<OverlayEntry> entry) override;
    void removeOverlay(const std::shared_ptr<OverlayEntry>& entry) override;
    void markOverlayChanged();

    // What the element tree asks of the view.
    void markNeedsBuild(Element& element) override;
    void markNeedsLayout() override {
        needsLayout_ = true;
        scheduleFrame();
    }
    void elementUnmounted(Element& element) override;
    void addAnimation(Element& element) override;
    void removeAnimation(Element& element) override;
    void addFocusable(RenderElement& element) override;
    void platformViewLaidOut(int viewId, const Element& element) override;
    TextSystem& textSystem() override { return backend_.textSystem(); }
    std::shared_ptr<Image> loadImage(const std::string& path) override { return backend_.loadImage(path); }
    bool hasNativePlatformViews() const override { return backend_.hasNativePlatformViews(); }

    Element* focusedElement() const;
    void requestFocus(RenderElement* element) override;
    bool focusPlatformView(int viewId) override;
    void setClipboardText(const std::string& text) override { backend_.setClipboardText(text); }
    std::string clipboardText() override { return backend_.clipboardText(); }
    // The native child view that holds the focus as the view last learnt it; nullopt when a
    // control of the view (or nothing) has it.
    std::optional<int> focusedPlatformView() const;

    // What assistive technology sees, as of the last frame: the view is the root node.
    const SemanticsNode& semantics() const;
    // Runs an action of a node as assistive technology asks; false when the node is gone or
    // has no such action.
    bool performSemanticsAction(int nodeId, SemanticsAction action);
    // A text field's actions: a new value, a selection in characters.
    bool setSemanticsValue(int nodeId, const std::string& text);
    bool setSemanticsSelection(int nodeId, std::size_t start, std::size_t end);

    // Every element in paint order (for tests).
    void visitAll(const std::function<void(Element&)>& visitor);

private:
    void buildDirty();
    void layoutIfNeeded();
    void updateHover();
    void rebuildOverlayRoot();
    void updateSemantics();
    void updateTextInput();
    int countClick(Offset position);

    ViewBackend& backend_;
    std::function<std::string(const std::string&)> assetResolver_;
    WidgetRef rootWidget_;
    std::unique_ptr<Element> root_;
    std::vector<std::shared_ptr<OverlayEntry>> overlay_;
    bool overlayChanged_ = false;
    std::vector<Element*> dirty_;
    // The batch buildDirty is working through: an element an earlier rebuild of the batch
    // unmounts (and frees) is taken out of it too.
    std::vector<Element*>* building_ = nullptr;
    bool needsLayout_ = true;
    bool frameRequested_ = false;
    bool drawing_ = false;
    Size size_{800, 600};
    double dpr_ = 1.0;
    std::vector<std::function<void()>> postFrame_;
    std::uint64_t framesDrawn_ = 0;
    Milliseconds frameTime_{0};
    std::set<Element*> animations_;
    KeyListener keyListener_;
    Offset pointer_{-1, -1};
    bool pointerInside_ = false;
    // The last press, to tell double and triple clicks.
    Milliseconds lastPressTime_{-1000000};
    Offset lastPressPosition_;
    int clickCount_ = 0;
    // What the backend last heard about text input.
    bool textInputActive_ = false;
    std::optional<Rect> textInputCaret_;
    std::unique_ptr<PointerRouter> pointerRouter_;
    std::unique_ptr<FocusManager> focus_;
    std::unique_ptr<PlatformViewPlacement> platformViews_;
    std::unique_ptr<SemanticsOwner> semantics_;
};

}  // namespace veltrin
