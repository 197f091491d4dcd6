/*
 * Points XDG_CONFIG_HOME at a temporary folder for the life of an object, then restores the old
 * value, or unsets the variable if it had none, and deletes the folder.
 */
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace veltrin::testkit {

// A configuration folder of its own, so the settings file is the test's.
struct TemporaryConfig {
    TemporaryConfig() {
        // The process id keeps parallel runs apart, and the counter keeps objects within one run
        // apart.
        path = std::filesystem::temp_directory_path() /
               ("veltrin-config-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(path);
        if (const char* v = std::getenv("XDG_CONFIG_HOME")) saved = v;
        ::setenv("XDG_CONFIG_HOME", path.c_str(), 1);
    }
    ~TemporaryConfig() {
        if (saved)
            ::setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        std::filesystem::remove_all(path);
    }
    std::filesystem::path settingsFile() const { return path / "veltrin-delivery" / "settings.json"; }
    std::filesystem::path path;
    std::optional<std::string> saved;
    static inline int counter = 0;
};

}  // namespace veltrin::testkit
