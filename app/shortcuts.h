#pragma once

#include <optional>
#include <string>
#include <vector>

#include "web_view/web_view_client.h"

namespace veltrin::app::internal {

// findNext goes backward with Shift (Shift+F3, Ctrl+Shift+G).
enum class ShortcutAction { reload, back, home, zoomIn, zoomOut, zoomReset, print, find, findNext };

struct Shortcut {
    plugins::KeyChord chord;
    ShortcutAction action;
};

// The window's keys, one table whichever part has the focus: the engine's view hands the keys
// its buttons leave alone to it, and the web view holds these back from the page and reports
// them. Keys are named as the web names them (engine KeyEvent::name); Shift is no part of a
// chord, since "+" needs it on some keyboards and not on others.
const std::vector<Shortcut>& shortcutTable();

// The action of a key press, if it is a shortcut.
std::optional<ShortcutAction> shortcutFor(const std::string& key, bool control, bool alt);

// The chords alone, for the web view.
std::vector<plugins::KeyChord> shortcutChords();

}  // namespace veltrin::app::internal
