#pragma once

// Native plug-ins that must see the top-level window's messages (the window manager enforces
// a minimum size through WM_GETMINMAXINFO) register a delegate here. The engine offers every
// top-level message to its delegates, in registration order, before the host handles it.
// The Windows backend implements these.

#include <cstdint>
#include <functional>
#include <optional>

#include "engine/plugin_registrar.h"

namespace veltrin {

// Returns the message's result when the delegate handled it.
using TopLevelMessageDelegate = std::function<std::optional<std::intptr_t>(
    void* hwnd, unsigned message, std::uintptr_t wParam, std::intptr_t lParam)>;

// An id for removal; 0 when the registrar's engine has no native view.
int engineAddTopLevelMessageDelegate(PluginRegistrar& registrar, TopLevelMessageDelegate delegate);
void engineRemoveTopLevelMessageDelegate(PluginRegistrar& registrar, int id);

}  // namespace veltrin
