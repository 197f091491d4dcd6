#pragma once

// Windows virtual keys as the engine's portable key names (KeyEvent::name), for the engine's
// view and the native plug-ins alike, so a key has one name whichever window had the focus.

#include <string>

namespace veltrin {

// The web's name of a virtual key (VK_*) in the current keyboard layout; empty when it has
// none worth giving.
std::string keyNameOfVirtualKey(unsigned virtualKey);

}  // namespace veltrin
