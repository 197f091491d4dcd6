#pragma once

#include "engine/plugin_registrar.h"

// State, size, position, minimum size, title and visibility of the window that holds the
// engine's view (veltrin/window_manager).
VELTRIN_PLUGIN_REGISTER(WindowManagerPluginRegister);
