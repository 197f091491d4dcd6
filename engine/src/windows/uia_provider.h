#pragma once

#include <windows.h>
// (the providers' interfaces)
#include <uiautomationcore.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "engine/widgets/semantics.h"
#include "engine/windows/com_ptr.h"
#include "widgets/semantics_mirror.h"

namespace veltrin {

class View;
class UiaElement;

// The engine's semantics tree as UI Automation providers for the view's window: the window's
// element is the fragment root, each node a fragment (Button, Text, Image, ProgressBar, ...)
// with its name, screen bounds, keyboard focus, the Invoke pattern for buttons and the Value
// pattern for text fields. A
// platform-view node hosts its native child window, so the web view's own tree lies below it.
// UIAutomationCore.dll is loaded at run time: it is part of every Windows, but its newer entry
// points (notifications) are not.
class UiaSemantics {
public:
    // nativeChild: the window shown for a platform view id (or null); scale: device pixels per
    // logical pixel.
    UiaSemantics(HWND window, std::function<HWND(int)> nativeChild, std::function<double()> scale);
    ~UiaSemantics();
    UiaSemantics(const UiaSemantics&) = delete;
    UiaSemantics& operator=(const UiaSemantics&) = delete;

    void setView(View* view) { mirror_.setView(view); }
    void update(const SemanticsNode& root);
    void announce(const std::string& text);
    // The answer to WM_GETOBJECT when it asks for UI Automation's root object.
    std::optional<LRESULT> handleGetObject(WPARAM wParam, LPARAM lParam);
    // The window is going: clients are told the providers are gone.
    void disconnect();

    // For the providers.
    const SemanticsNode* node(int id) const { return mirror_.node(id); }
    int parentOf(int id) const { return mirror_.parentOf(id); }
    UiaElement* element(int id);  // not add-refed; null for unknown ids
    // The provider of a node, add-refed, as UI Automation is handed it (null for unknown ids).
    IRawElementProviderSimple* provider(int id);
    HWND window() const { return window_; }
    HWND nativeChild(int platformViewId) const { return nativeChild_ ? nativeChild_(platformViewId) : nullptr; }
    RECT screenRect(const Rect& logical) const;
    bool perform(int id, SemanticsAction action) { return mirror_.perform(id, action); }
    bool setValue(int id, const std::string& text) { return mirror_.setValue(id, text); }
    HRESULT hostProvider(HWND window, void** provider) const;

    // Whether UI Automation is told to reach the providers through COM (on the window's
    // apartment), as Windows needs for providers that are not thread-safe. Off only for tests
    // under Wine 8, whose UI Automation deadlocks on such providers once a client navigates to a
    // child element: the window's thread waits for Wine's provider thread, which waits for the
    // window's apartment. Such a test changes the tree only between its client's reads.
    bool comThreading() const { return comThreading_; }
    void setComThreading(bool on) { comThreading_ = on; }

private:
    void raiseEvent(int id, int eventId);

    HWND window_;
    std::function<HWND(int)> nativeChild_;
    std::function<double()> scale_;
    HMODULE core_ = nullptr;
    SemanticsMirror mirror_;
    // The providers made so far, by node id (the window's own is 0); clients may hold them longer.
    std::map<int, win32::ComPtr<UiaElement>> elements_;
    bool connected_ = false;
    bool comThreading_ = true;
};

}  // namespace veltrin
