#pragma once

#include <string>
#include <vector>

namespace veltrin {

// What a host hands the engine. Paths are relative to the executable's directory unless
// absolute; the host passes them as it built them. Native path strings: UTF-16 on Windows,
// UTF-8 elsewhere.
struct EngineProject {
#ifdef _WIN32
    using PathString = std::wstring;
#else
    using PathString = std::string;
#endif
    PathString assetsPath;
    PathString icuDataPath;  // carried for compatibility; the engine needs no ICU data
    PathString applicationLibraryPath;
    std::string entrypoint;  // empty: the application library's default entry point
    std::vector<std::string> entrypointArguments;
};

// Names of the application library's C-linkage symbols.
inline constexpr const char* kDefaultEntrypoint = "veltrin_app_main";
inline constexpr const char* kPluginRegistrantSymbol = "veltrin_app_register_plugins";
// The engine's assets directory under the project directory.
inline constexpr const char* kAssetsDirectoryName = "engine_assets";

}  // namespace veltrin
