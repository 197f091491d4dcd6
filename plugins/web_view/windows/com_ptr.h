#pragma once

#include "engine/windows/com_ptr.h"

namespace veltrin::webview {

// The engine's COM owners, which the runtime's objects are held by.
using win32::ComPtr;
using win32::CoTaskString;

}  // namespace veltrin::webview
