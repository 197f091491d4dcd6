#pragma once

#include <memory>
#include <string>

#include "engine/canvas.h"
#include "engine/widgets/framework.h"
#include "engine/widgets/key_event.h"

namespace veltrin {

// Something above the whole tree: a tooltip or a notice. The widget is laid out against the
// whole of what hosts the tree.
class OverlayEntry {
public:
    explicit OverlayEntry(WidgetRef widget) : widget(std::move(widget)) {}
    WidgetRef widget;
};

// What elements need from whatever hosts their tree: a place to report that they must be
// rebuilt or laid out again, to register for frames and focus and to say they are gone, and
// the services of the platform underneath. Elements know only this, so the tree can be hosted
// (or tested) without the view that drives frames and input.
class ElementOwner {
public:
    virtual ~ElementOwner() = default;

    // Scheduling: the element is dirty and is rebuilt before the next layout; the tree's sizes
    // are out of date.
    virtual void markNeedsBuild(Element& element) = 0;
    virtual void markNeedsLayout() = 0;

    // Registration. An element that animates is painted on every frame until it is removed; a
    // focusable one takes part in keyboard focus; a box reserved for a native child is placed
    // once layout is over. An unmounted element must not be reached any more.
    virtual void addAnimation(Element& element) = 0;
    virtual void removeAnimation(Element& element) = 0;
    virtual void addFocusable(RenderElement& element) = 0;
    virtual void platformViewLaidOut(int viewId, const Element& element) = 0;
    virtual void elementUnmounted(Element& element) = 0;

    // Services.
    virtual TextSystem& textSystem() = 0;
    // Decodes a PNG; null when the file cannot be read.
    virtual std::shared_ptr<Image> loadImage(const std::string& path) = 0;
    // Where an application asset lives.
    virtual std::string resolveAsset(const std::string& path) const = 0;
    // Whether native children cover their boxes (false: a placeholder is painted there).
    virtual bool hasNativePlatformViews() const = 0;
    // Entries above the whole tree, in insertion order.
    virtual void insertOverlay(std::shared_ptr<OverlayEntry> entry) = 0;
    virtual void removeOverlay(const std::shared_ptr<OverlayEntry>& entry) = 0;
    // One listener for the keys the focused control does not take (the application's
    // shortcuts); an empty one removes it.
    virtual void setKeyListener(KeyListener listener) = 0;
    // Gives the keyboard focus to a focusable element (null: to none).
    virtual void requestFocus(RenderElement* element) = 0;
    // Gives the keyboard focus back to a native child view (a page's web view), onto the
    // element of its own that had it last; false when it cannot take it (none with that id, or
    // hidden).
    virtual bool focusPlatformView(int /*viewId*/) { return false; }
    // The system's clipboard, as text.
    virtual void setClipboardText(const std::string& text) = 0;
    virtual std::string clipboardText() = 0;
};

}  // namespace veltrin
