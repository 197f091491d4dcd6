#pragma once

#include <filesystem>
#include <string>

namespace veltrin {

// The platform's dynamic loader (dlopen / LoadLibraryW).
struct LoadedLibrary {
    void* handle = nullptr;
    std::string error;
};
LoadedLibrary loadLibrary(const std::filesystem::path& path);
void* librarySymbol(void* handle, const char* name);

}  // namespace veltrin
