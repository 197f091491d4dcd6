#pragma once

#include <windows.h>

#include <system_error>

#include "engine/windows/handles.h"

// What the Windows edition's file code shares: the last error as an error code, and a file
// handle that closes itself (the engine's handle owner).
namespace veltrin::app::internal {

inline std::error_code lastWindowsError() {
    return std::error_code(static_cast<int>(GetLastError()), std::system_category());
}

using FileHandle = win32::UniqueFile;

}  // namespace veltrin::app::internal
