#pragma once

#include <functional>
#include <string>

namespace veltrin {

enum class Key { tab, enter, space, escape, other };
struct KeyEvent {
    Key key = Key::other;
    bool shift = false;
    bool down = true;
    bool control = false;
    bool alt = false;
    // The key as the web names it (a KeyboardEvent's `key`), the same on every platform:
    // printable keys by their character, letters in lower case whatever Shift or Caps Lock say
    // ("r", "0", "=", "+"), others by name ("F5", "ArrowLeft", "Home", "BrowserBack"). The
    // pointer's back and forward buttons arrive as "BrowserBack" and "BrowserForward", as
    // browsers treat them alike. Empty for keys nobody asks for.
    std::string name{};
};

// Text from the keyboard's input method: committed (final) or still being composed (shown
// marked until committed or cancelled; empty text cancels).
struct TextInputEvent {
    std::string text;
    bool composing = false;
};

// Offered the keys that the view's own focus handling leaves alone; true when it used one.
using KeyListener = std::function<bool(const KeyEvent&)>;

}  // namespace veltrin
