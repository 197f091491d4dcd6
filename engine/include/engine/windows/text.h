#pragma once

// Text, environment and paths at the Win32 boundary, written once for the engine, the plug-ins
// and the host: Win32 speaks UTF-16, the rest of the program UTF-8.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace veltrin::win32 {

// UTF-16 of a UTF-8 text; ill-formed bytes become U+FFFD.
std::wstring widen(std::string_view utf8);

// UTF-8 of a UTF-16 text; an unpaired surrogate becomes U+FFFD.
std::string narrow(std::wstring_view utf16);
// The same for a string a Windows API handed out, which may be null (giving "").
inline std::string narrow(const wchar_t* utf16) { return utf16 ? narrow(std::wstring_view(utf16)) : std::string(); }

// UTF-8 of a UTF-16 text, or nothing when the text is ill-formed (an unpaired surrogate), for
// callers that must not pass on a text that differs from what they were given.
std::optional<std::string> narrowExactly(std::wstring_view utf16);

// An environment variable's value as UTF-8; nothing when it is unset (set and empty gives "").
std::optional<std::string> environmentVariable(const wchar_t* name);

// The folder that holds the running executable; the current folder if Windows cannot say.
std::filesystem::path executableDirectory();

}  // namespace veltrin::win32
