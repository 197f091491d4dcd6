#pragma once

#include "engine/engine.h"

// Registers the four native plug-ins with the engine, in a fixed order: screen information,
// URL launcher, web view, window manager.
void RegisterNativePlugins(veltrin::Engine& registry);
