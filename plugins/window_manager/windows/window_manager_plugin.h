#pragma once

#include "engine/plugin_registrar.h"

// State, bounds, minimum size, title, visibility and focus of the top-level window
// (veltrin/window_manager). Sizes are logical pixels of the view; positions are in the desktop
// space shared with the screen information (desktop_space/desktop_space.h).
extern "C" void WindowManagerPluginRegister(veltrin::PluginRegistrar* registrar);
