#pragma once

#include "engine/plugin_registrar.h"

// Displays and the cursor position (veltrin/screen_info), in the desktop space the window
// manager shares (desktop_space/desktop_space.h).
extern "C" void ScreenInfoPluginRegister(veltrin::PluginRegistrar* registrar);
