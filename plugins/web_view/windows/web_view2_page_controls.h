#pragma once

#include <windows.h>

#include <WebView2.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/channels.h"
#include "web_view/shortcut_chords.h"

namespace veltrin::webview {

// The application's shortcut keys while the page has the focus: the presses it asked for are
// kept from the page and from the runtime's own handling of them (reload, print, zoom, back)
// and reported on the shortcut_keys event instead; every other key goes to the page, and the
// runtime handles it only for editing and moving.
class PageControls {
public:
    using Chord = ShortcutChord;
    // Whether a modifier key (VK_CONTROL, VK_SHIFT) is held now.
    using KeyHeld = std::function<bool(int virtualKey)>;

    explicit PageControls(std::shared_ptr<EventSink> keys);

    void setShortcutKeys(std::vector<Chord> chords) { chords_ = std::move(chords); }
    // Whether Ctrl with the mouse wheel is one of the shortcuts (as ZoomIn and ZoomOut).
    bool wantsWheel() const;

    // The runtime's AcceleratorKeyPressed: marks the press handled when it is a shortcut; turns
    // the runtime's own browser feature for it off otherwise.
    void acceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventArgs* args);

    // A message the page-input script posted (see isPageInput); Ctrl+wheel steps become
    // ZoomIn / ZoomOut presses.
    void pageInput(const Json& message);

    // The messages our page scripts post (Ctrl with the wheel; a refused link), told apart
    // from the page's own messages, which go on to the application: an object with this key.
    static constexpr const char* kPageInputKey = "veltrinPageInput";
    static bool isPageInput(const Json& message);
    // Run in every document: the runtime's own zoom is off while the wheel belongs to the
    // application, and only the page sees the wheel, so this script hands its Ctrl+wheel on.
    static const char* pageInputScript();

    // Tests only: where held modifiers are read from.
    void setKeyHeld(KeyHeld keyHeld) { keyHeld_ = std::move(keyHeld); }

    // True when the press is one of the shortcuts (and was reported).
    bool offer(const std::string& key, bool control, bool alt, bool shift);

private:
    std::shared_ptr<EventSink> keys_;
    std::vector<Chord> chords_;
    KeyHeld keyHeld_;
};

}  // namespace veltrin::webview
