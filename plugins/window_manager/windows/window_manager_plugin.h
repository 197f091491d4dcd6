#pragma once

#include "engine/plugin_registrar.h"

// State, bounds, minimum size, title, visibility and focus of the top-level window
// (veltrin/window_manager). Lengths are logical pixels of the view.
extern "C" void WindowManagerPluginRegister(veltrin::PluginRegistrar* registrar);
