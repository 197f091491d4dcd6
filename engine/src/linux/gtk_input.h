#pragma once

#include <gdk/gdk.h>

#include <optional>

#include "engine/widgets/view.h"

namespace veltrin {

// GDK input as the engine's portable events; nothing is decided here.
std::optional<PointerEvent> pointerEventFrom(const GdkEvent& event);
std::optional<KeyEvent> keyEventFrom(const GdkEventKey& event);
// The cursor-theme name GDK knows each engine cursor by.
const char* cursorName(Cursor cursor);

}  // namespace veltrin
