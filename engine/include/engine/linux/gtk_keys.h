#pragma once

// GDK key and button presses as the engine's portable key events. The engine's view and the
// native plug-ins both use these, so a key has one name whichever widget had the focus.

#include <gdk/gdk.h>

#include <optional>

#include "engine/widgets/key_event.h"

namespace veltrin {

// Every key press and release; the focus keys (Tab, Enter, Space, Escape) also get their Key.
std::optional<KeyEvent> keyEventFrom(const GdkEventKey& event);
// The pointer's back and forward buttons as the keys "BrowserBack" and "BrowserForward";
// nothing for other buttons.
std::optional<KeyEvent> keyEventFromButton(const GdkEventButton& event);
// The web's name of a key (see KeyEvent::name); empty when it has none worth giving.
std::string keyNameOf(guint keyval);

}  // namespace veltrin
