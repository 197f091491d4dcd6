/*
 * Copies text between UTF-8 strings and the system clipboard's UTF-16, closing the clipboard on
 * every path that opened it, since other programs are locked out meanwhile.
 */
#include "win32_clipboard.h"

#include <cstring>

#include "engine/windows/text.h"

namespace veltrin::win32 {

void setClipboardText(HWND owner, const std::string& utf8) {
    const std::wstring text = widen(utf8);
    if (!OpenClipboard(owner)) return;
    EmptyClipboard();
    // The terminating null is part of the data: "ok" takes 3 units, 6 bytes.
    const SIZE_T bytes = (text.size() + 1) * sizeof(wchar_t);
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        if (void* data = GlobalLock(memory)) {
            std::memcpy(data, text.c_str(), bytes);
            GlobalUnlock(memory);
            // The clipboard owns the memory once it is set.
            if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);
        } else {
            GlobalFree(memory);
        }
    }
    CloseClipboard();
}

std::string clipboardText(HWND owner) {
    if (!OpenClipboard(owner)) return {};
    std::string out;
    if (HANDLE memory = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* data = static_cast<const wchar_t*>(GlobalLock(memory))) {
            // Copied out before the unlock, as the memory stays the clipboard's.
            out = narrow(data);
            GlobalUnlock(memory);
        }
    }
    CloseClipboard();
    return out;
}

}  // namespace veltrin::win32
