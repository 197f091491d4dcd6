/*
 * Gathers what the engine needs at start: the arguments as UTF-8 and the executable's directory,
 * under which the caller finds the data directory that the project's paths are built from.
 */
#include "command_line.h"

#include <glib.h>
#include <unistd.h>

#include <climits>
#include <memory>

std::vector<std::string> CollectCommandLineArguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i] ? argv[i] : "";
        if (g_utf8_validate(argument, -1, nullptr)) {
            arguments.emplace_back(argument);
            continue;
        }
        // GLib allocates the converted text, so g_free releases it; null means the conversion
        // failed.
        std::unique_ptr<gchar, decltype(&g_free)> converted(g_locale_to_utf8(argument, -1, nullptr, nullptr, nullptr),
                                                            &g_free);
        arguments.emplace_back(converted ? converted.get() : "");
    }
    return arguments;
}

std::string ExecutableDirectory() {
    char path[PATH_MAX];
    // readlink adds no terminating null, so the returned length alone bounds the string built
    // below.
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return ".";
    std::string executable(path, static_cast<std::size_t>(length));
    auto slash = executable.rfind('/');
    // A slash at index 0 is kept: "/host" gives "/", while "/opt/x/host" gives "/opt/x".
    return slash == std::string::npos ? "." : executable.substr(0, slash == 0 ? 1 : slash);
}

veltrin::EngineProject BuildEngineProject(const std::string& dataDirectory, std::vector<std::string> arguments) {
    veltrin::EngineProject project;
    project.assetsPath = dataDirectory + "/" + veltrin::kAssetsDirectoryName;
    project.icuDataPath = dataDirectory + "/icudtl.dat";
    project.applicationLibraryPath = dataDirectory + "/app.so";
    project.entrypoint.clear();
    project.entrypointArguments = std::move(arguments);
    return project;
}
