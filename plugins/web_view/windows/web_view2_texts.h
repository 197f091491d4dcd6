#pragma once

#include <windows.h>

#include <string>

#include "engine/windows/text.h"

namespace veltrin::webview {

// What the loader starter answers when WebView2Loader.dll is not beside the plug-in (a broken
// installation), told apart from every code the runtime itself gives.
inline constexpr HRESULT kLoaderMissing = MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x0A01);

// The text the user reads when the web view could not start with this code.
std::string describeStartFailure(HRESULT code);

// The text the user reads when the runtime's browser process went away under a running view.
std::string describeProcessFailure();

// The engine's UTF-8 <-> UTF-16 conversions, which the runtime's texts go through.
using win32::narrow;
using win32::widen;

}  // namespace veltrin::webview
