#pragma once

namespace veltrin::app::internal {

// Runs once at start-up, before the entry point: makes the native URL launcher the active one.
struct PluginRegistrant {
    static void registerPlugins();
};

}  // namespace veltrin::app::internal
