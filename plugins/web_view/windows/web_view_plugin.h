#pragma once

#include "engine/plugin_registrar.h"

// The web view channel (veltrin/web_view) of a build without the WebView2 SDK: views can be
// created, but initialising one fails with a text saying that web view support is not part of
// this build. A module on the WebView2 runtime answers the same channel where the SDK exists.
extern "C" void WebViewPluginRegister(veltrin::PluginRegistrar* registrar);
