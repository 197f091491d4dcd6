#pragma once

#include "engine/plugin_registrar.h"

// Embedded WebKitGTK web views, one per `create`, on the channel veltrin/web_view.
VELTRIN_PLUGIN_REGISTER(WebViewPluginRegister);
