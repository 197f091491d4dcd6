#pragma once

#include "engine/plugin_registrar.h"

// Displays and the cursor position, on the channel veltrin/screen_info.
VELTRIN_PLUGIN_REGISTER(ScreenInfoPluginRegister);
