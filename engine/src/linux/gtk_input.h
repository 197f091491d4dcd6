#pragma once

#include <gdk/gdk.h>

#include <optional>

#include "engine/linux/gtk_keys.h"
#include "engine/widgets/view.h"

namespace veltrin {

// GDK input as the engine's portable events; nothing is decided here.
std::optional<PointerEvent> pointerEventFrom(const GdkEvent& event);
// The cursor-theme name GDK knows each engine cursor by.
const char* cursorName(Cursor cursor);

}  // namespace veltrin
