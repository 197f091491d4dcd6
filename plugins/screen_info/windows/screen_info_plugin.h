#pragma once

#include "engine/plugin_registrar.h"

// Displays and the cursor position (veltrin/screen_info), in logical pixels of each monitor.
extern "C" void ScreenInfoPluginRegister(veltrin::PluginRegistrar* registrar);
