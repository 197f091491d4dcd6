#include "library_loader.h"

#include <windows.h>

namespace veltrin {

LoadedLibrary loadLibrary(const std::filesystem::path& path) {
    LoadedLibrary result;
    // The library's own directory is searched for its dependencies too, so a library in the data
    // folder may bring its own; the executable's directory (engine, runtime) is searched as usual.
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) {
        result.error = "cannot load " + path.string() + " (Windows error " + std::to_string(GetLastError()) + ")";
        return result;
    }
    result.handle = module;
    return result;
}

void* librarySymbol(void* handle, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

}  // namespace veltrin
