/*
 * Turns a Win32 virtual key code into the key name that the view puts in its key events. Named
 * keys come from a fixed table, function and number pad keys from arithmetic on their code ranges,
 * and the rest from the active keyboard layout. An empty string means the key has no name here.
 */
#include <windows.h>

#include "engine/windows/win32_keys.h"

namespace veltrin {

std::string keyNameOfVirtualKey(unsigned virtualKey) {
    switch (virtualKey) {
        case VK_LEFT:
            return "ArrowLeft";
        case VK_RIGHT:
            return "ArrowRight";
        case VK_UP:
            return "ArrowUp";
        case VK_DOWN:
            return "ArrowDown";
        case VK_HOME:
            return "Home";
        case VK_END:
            return "End";
        case VK_TAB:
            return "Tab";
        case VK_RETURN:
            return "Enter";
        case VK_ESCAPE:
            return "Escape";
        case VK_BACK:
            return "Backspace";
        case VK_DELETE:
            return "Delete";
        case VK_BROWSER_BACK:
            return "BrowserBack";
        case VK_BROWSER_FORWARD:
            return "BrowserForward";
        case VK_BROWSER_REFRESH:
            return "BrowserRefresh";
        case VK_BROWSER_HOME:
            return "BrowserHome";
        case VK_ADD:
            return "+";
        case VK_SUBTRACT:
            return "-";
        default:
            break;
    }
    // The F codes are consecutive: VK_F5 - VK_F1 + 1 gives "F5".
    if (virtualKey >= VK_F1 && virtualKey <= VK_F24) return "F" + std::to_string(virtualKey - VK_F1 + 1);
    if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD9)
        return std::string(1, char('0' + virtualKey - VK_NUMPAD0));
    // Letters, digits and punctuation by the character the layout gives them without Shift
    // (the "=" key of a US layout is VK_OEM_PLUS; a German layout's "+" key is the same code).
    const UINT character = MapVirtualKeyW(virtualKey, MAPVK_VK_TO_CHAR) & 0x7FFF;
    // The mask above dropped the dead-key flag, so an accent key is named by its accent. Keys
    // without a character, such as Shift, give 0 and end here.
    if (character < 0x20 || character == 0x7F) return {};
    wchar_t lower = static_cast<wchar_t>(character);
    // The mapping answers letters in upper case; the A key is named "a".
    CharLowerBuffW(&lower, 1);
    char utf8[8] = {};
    // One UTF-16 unit takes at most 3 bytes in UTF-8. No terminator is written for an explicit
    // length, hence the counted string below.
    const int length = WideCharToMultiByte(CP_UTF8, 0, &lower, 1, utf8, sizeof utf8, nullptr, nullptr);
    return std::string(utf8, length > 0 ? length : 0);
}

}  // namespace veltrin
