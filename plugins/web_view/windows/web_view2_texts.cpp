/*
 * Turns the codes of a web view that could not start or lost its process into sentences for the
 * user. Two codes have fixed texts that say what to do; any other becomes its hex number followed
 * by the system's message, when there is one.
 */
#include "web_view/windows/web_view2_texts.h"

#include <cstdio>

namespace veltrin::webview {

namespace {

// The system's own words for a code, without the line break and full stop it ends with.
std::string systemMessage(HRESULT code) {
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text itself, hence the cast pointer and the
    // LocalFree below. A code without a message gives length 0 and so an empty text.
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::wstring text = length && buffer ? std::wstring(buffer, length) : std::wstring();
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (iswspace(text.back()) || text.back() == L'.')) text.pop_back();
    return narrow(text);
}

}  // namespace

std::string describeStartFailure(HRESULT code) {
    if (code == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND))
        return "Veltrin Delivery needs the Microsoft Edge WebView2 Runtime, which is not installed on this computer. "
               "Install it, then press Retry.";
    if (code == kLoaderMissing)
        return "Veltrin Delivery cannot start its web view because WebView2Loader.dll is missing from its "
               "installation folder. Reinstall Veltrin Delivery, then press Retry.";
    char hex[16];
    // Ten characters and the terminator fit: E_FAIL gives "0x80004005".
    std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(static_cast<DWORD>(code)));
    std::string text = std::string("The web view could not start (error ") + hex;
    const std::string words = systemMessage(code);
    if (!words.empty()) text += ": " + words;
    return text + ").";
}

std::string describeProcessFailure() { return "The web view stopped unexpectedly. Press Retry to start it again."; }

}  // namespace veltrin::webview
