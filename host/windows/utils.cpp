/*
 * Gives a windowed program a console for its output and its arguments as UTF-8.
 * CollectCommandLineArguments lets Windows split the command line, then passes each argument to
 * ConvertUtf16ToUtf8, which measures the result before writing it. Failures come back as empty
 * results rather than errors.
 */
#include "utils.h"

#include <windows.h>
// After windows.h, which they build on:
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <iostream>

#include "engine/host_api.h"

namespace {

// The argument array CommandLineToArgvW allocates, freed with LocalFree.
class ArgumentArray {
public:
    ArgumentArray() : arguments_(CommandLineToArgvW(GetCommandLineW(), &count_)) {}
    ArgumentArray(const ArgumentArray&) = delete;
    ArgumentArray& operator=(const ArgumentArray&) = delete;
    ~ArgumentArray() {
        if (arguments_) LocalFree(arguments_);
    }
    wchar_t** get() const { return arguments_; }
    int count() const { return count_; }

private:
    // Must stay declared before arguments_: members are initialised in this order, so the zero
    // would otherwise overwrite the count CommandLineToArgvW stored.
    int count_ = 0;
    wchar_t** arguments_;
};

// The longest text the conversion looks at, in UTF-16 code units.
constexpr std::size_t kMaxConvertedLength = 32767;

}  // namespace

void CreateDebugConsole() {
    // Fails when the process already has a console, and the streams then stay as they are.
    if (!AllocConsole()) return;
    FILE* stream = nullptr;
    if (freopen_s(&stream, "CONOUT$", "w", stdout) != 0) _dup2(_fileno(stdout), 1);
    if (freopen_s(&stream, "CONOUT$", "w", stderr) != 0) _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
    veltrin::engineResyncOutputStreams();
}

std::vector<std::string> CollectCommandLineArguments() {
    ArgumentArray arguments;
    if (!arguments.get()) return {};
    std::vector<std::string> result;
    for (int i = 1; i < arguments.count(); ++i) result.push_back(ConvertUtf16ToUtf8(arguments.get()[i]));
    return result;
}

std::string ConvertUtf16ToUtf8(const wchar_t* text) {
    if (!text) return {};
    std::size_t length = 0;
    while (length < kMaxConvertedLength && text[length] != L'\0') ++length;
    const int units = static_cast<int>(length);
    // With an explicit length the size excludes a terminator: a text of one unit, U+00E9, gives 2.
    // An empty text gives 0 and returns below.
    const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, units, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return {};
    std::string utf8(static_cast<std::size_t>(size), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, units, utf8.data(), size, nullptr, nullptr) == 0) {
        return {};
    }
    return utf8;
}
