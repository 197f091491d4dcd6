#pragma once

#include <memory>
#include <string>
#include <utility>

#include "engine/channels.h"
#include "engine/plugin_registrar.h"

namespace veltrin::plugins {

// Registers a native plug-in object the same way on every edition: its `handle(method,
// arguments, reply)` answers the channel, and its `shutDown()` runs when the engine shuts down.
// The channel's handler and the shutdown hook share the object, so it lives as long as either.
template <typename Plugin>
void registerChannelPlugin(PluginRegistrar& registrar, const char* channel, std::shared_ptr<Plugin> plugin) {
    registrar.onShutdown([plugin] { plugin->shutDown(); });
    registrar.registry().setMethodHandler(
        channel, [plugin = std::move(plugin)](const std::string& method, const Json& arguments, MethodReply reply) {
            plugin->handle(method, arguments, std::move(reply));
        });
}

}  // namespace veltrin::plugins
