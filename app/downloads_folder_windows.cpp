#include <windows.h>

#include <filesystem>
#include <string>

#include "downloads_folder.h"

namespace veltrin::app::internal {

namespace {

std::optional<std::string> environment(const wchar_t* name) {
    // With no buffer the call answers the size the value needs, terminator included; 0 means unset.
    DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return std::nullopt;
    std::wstring value(size, L'\0');
    size = GetEnvironmentVariableW(name, value.data(), size);
    value.resize(size);
    const std::u8string utf8 = std::filesystem::path(value).u8string();
    return std::string(utf8.begin(), utf8.end());
}

}  // namespace

std::string downloadsFolder() { return windowsDownloadsFolder(environment(L"USERPROFILE")); }

char pathSeparator() { return '\\'; }

bool deviceNamesReserved() { return true; }

NameRules platformNameRules() { return NameRules::win32(); }

}  // namespace veltrin::app::internal
