#pragma once

#include <windows.h>

#include <string>

namespace veltrin::win32 {

// The system clipboard as Unicode text, opened for the given window; empty when it holds no
// text or another program has it open.
void setClipboardText(HWND owner, const std::string& utf8);
std::string clipboardText(HWND owner);

}  // namespace veltrin::win32
