/*
 * Loads shared libraries and looks up their symbols; a failed load gives a null handle and a
 * message.
 */
#include "library_loader.h"

#include <dlfcn.h>

namespace veltrin {

LoadedLibrary loadLibrary(const std::filesystem::path& path) {
    LoadedLibrary result;
    // RTLD_NOW makes unresolved functions fail here instead of at their first call.
    result.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!result.handle) {
        const char* e = dlerror();
        result.error = e ? e : ("cannot load " + path.string());
    }
    return result;
}

void* librarySymbol(void* handle, const char* name) { return dlsym(handle, name); }

}  // namespace veltrin
