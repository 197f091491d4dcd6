#pragma once

namespace veltrin {
class Engine;
}

// Registers the native plug-ins with the engine, in the order the application expects them:
// screen information, URL launcher, web view, window manager.
void RegisterNativePlugins(veltrin::Engine& engine);
