#pragma once

#include "engine/plugin_registrar.h"

// Opens addresses in the application Windows registers for them (veltrin/url_launcher).
extern "C" void UrlLauncherPluginRegister(veltrin::PluginRegistrar* registrar);
