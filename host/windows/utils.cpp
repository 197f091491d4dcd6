#include "utils.h"

#include <windows.h>
// After windows.h, which they build on:
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <iostream>

#include "engine/host_api.h"
#include "engine/windows/text.h"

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
    for (int i = 1; i < arguments.count(); ++i)
        result.push_back(veltrin::win32::narrowExactly(arguments.get()[i]).value_or(std::string()));
    return result;
}
