#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "engine/channels.h"
#include "engine/engine.h"
#include "plugin_names.h"

namespace veltrin::plugins {

enum class LaunchMode { platformDefault, externalApplication };

// Opens addresses outside the program. The active implementation is chosen at start-up by the
// application's plug-in registrant; until then launching fails.
class UrlLauncherPlatform {
public:
    virtual ~UrlLauncherPlatform() = default;
    virtual Task<bool> launch(std::string url, LaunchMode mode) = 0;

    static UrlLauncherPlatform* instance() { return slot().get(); }
    static void setInstance(std::unique_ptr<UrlLauncherPlatform> platform) { slot() = std::move(platform); }

private:
    static std::unique_ptr<UrlLauncherPlatform>& slot() {
        static std::unique_ptr<UrlLauncherPlatform> s;
        return s;
    }
};

// The native plug-in, reached over its channel.
class NativeUrlLauncher : public UrlLauncherPlatform {
public:
    static constexpr const char* kChannel = kUrlLauncherChannel;
    explicit NativeUrlLauncher(PluginRegistry& registry) : channel_(registry, kChannel) {}

    // Makes the native plug-in the active implementation. Fails when the host has not
    // registered the plug-in.
    static void registerWith(PluginRegistry& registry) {
        if (!registry.hasHandler(kChannel))
            throw std::runtime_error("the native URL launcher is not registered with the engine");
        setInstance(std::make_unique<NativeUrlLauncher>(registry));
    }

    Task<bool> launch(std::string url, LaunchMode mode) override {
        return answerFrom(channel_.invoke(
            url_launcher_methods::kLaunch,
            Json{{"url", url},
                 {"mode", mode == LaunchMode::externalApplication ? "externalApplication" : "platformDefault"}}));
    }

private:
    static Task<bool> answerFrom(Task<Json> reply) {
        Json r = co_await reply;
        co_return r.is_boolean() && r.get<bool>();
    }
    MethodChannel channel_;
};

inline Task<bool> launchUrl(std::string url, LaunchMode mode) {
    auto* platform = UrlLauncherPlatform::instance();
    if (!platform) throw std::runtime_error("No URL launcher is registered");
    Task<bool> launching = platform->launch(std::move(url), mode);
    bool launched = co_await launching;
    co_return launched;
}

}  // namespace veltrin::plugins
