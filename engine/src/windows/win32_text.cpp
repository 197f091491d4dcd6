#include "engine/windows/text.h"

#include <windows.h>

#include <climits>

namespace veltrin::win32 {

namespace {

// Win32's conversions take int lengths; a longer text is cut there (no text this program
// converts comes near 2 GiB).
int unitsOf(std::size_t size) { return size > INT_MAX ? INT_MAX : static_cast<int>(size); }

std::optional<std::string> toUtf8(std::wstring_view utf16, DWORD flags) {
    if (utf16.empty()) return std::string();
    const int units = unitsOf(utf16.size());
    const int size = WideCharToMultiByte(CP_UTF8, flags, utf16.data(), units, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return std::nullopt;
    std::string out(static_cast<std::size_t>(size), '\0');
    if (WideCharToMultiByte(CP_UTF8, flags, utf16.data(), units, out.data(), size, nullptr, nullptr) == 0)
        return std::nullopt;
    return out;
}

}  // namespace

std::wstring widen(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int units = unitsOf(utf8.size());
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), units, nullptr, 0);
    if (size <= 0) return {};
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), units, out.data(), size);
    return out;
}

std::string narrow(std::wstring_view utf16) { return toUtf8(utf16, 0).value_or(std::string()); }

std::optional<std::string> narrowExactly(std::wstring_view utf16) { return toUtf8(utf16, WC_ERR_INVALID_CHARS); }

std::optional<std::string> environmentVariable(const wchar_t* name) {
    // With no buffer the call answers the size the value needs, terminator included; 0 means unset.
    DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return std::nullopt;
    std::wstring value(size, L'\0');
    size = GetEnvironmentVariableW(name, value.data(), size);
    value.resize(size);
    return narrow(value);
}

std::filesystem::path executableDirectory() {
    std::wstring path(MAX_PATH, L'\0');
    while (true) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return std::filesystem::current_path();
        // A full buffer means the path was cut: try again with more room.
        if (length < path.size()) {
            path.resize(length);
            return std::filesystem::path(path).parent_path();
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace veltrin::win32
