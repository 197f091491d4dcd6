#pragma once

#include "engine/plugin_registrar.h"

// Opens addresses in the application the desktop registers for them (veltrin/url_launcher).
VELTRIN_PLUGIN_REGISTER(UrlLauncherPluginRegister);
