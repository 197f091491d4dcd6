#pragma once

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/stream.h"
#include "engine/task.h"

namespace veltrin {

using Json = nlohmann::json;

// The error side of a channel reply. `code` is a short machine word, `what()` the readable text.
class ChannelError : public std::runtime_error {
public:
    ChannelError(std::string code, const std::string& message) : std::runtime_error(message), code_(std::move(code)) {}
    const std::string& code() const { return code_; }

private:
    std::string code_;
};

// One reply to one method call. Native handlers answer through it exactly once, on the
// application thread or any other; the answer reaches the caller by a post to the loop.
class MethodReply {
public:
    explicit MethodReply(std::function<void(std::exception_ptr, Json)> deliver);
    MethodReply(MethodReply&&) noexcept = default;
    MethodReply& operator=(MethodReply&&) noexcept = default;
    ~MethodReply();  // an unanswered call fails with BrokenPromise

    void success(Json value = nullptr);
    void error(const std::string& code, const std::string& message);
    void notImplemented(const std::string& method);

private:
    std::function<void(std::exception_ptr, Json)> deliver_;
};

using MethodHandler = std::function<void(const std::string& method, const Json& arguments, MethodReply reply)>;

// What a native plug-in pushes on an event channel. Thread-safe; events arrive on the loop.
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void success(Json event) = 0;
    virtual void error(const std::string& code, const std::string& message) = 0;
};

// Named channels between the application and the native plug-ins.
class PluginRegistry {
public:
    explicit PluginRegistry(EventLoop& loop);
    ~PluginRegistry();
    PluginRegistry(const PluginRegistry&) = delete;
    PluginRegistry& operator=(const PluginRegistry&) = delete;

    // Native side.
    void setMethodHandler(const std::string& channel, MethodHandler handler);  // null removes
    bool hasHandler(const std::string& channel) const { return handlers_.count(channel) > 0; }
    std::shared_ptr<EventSink> eventSink(const std::string& channel);

    // Application side. A call to a channel without a handler fails with code "missing-plugin".
    Task<Json> invoke(const std::string& channel, const std::string& method, Json arguments = nullptr);
    // A broadcast stream of the channel's events.
    Stream<Json> events(const std::string& channel);

    EventLoop& loop() { return loop_; }
    // Fails every call still waiting for its reply (with BrokenPromise) and drops replies that
    // come later. Part of the engine's shutdown.
    void abandonPendingCalls();

private:
    std::shared_ptr<StreamController<Json>> channelFor(const std::string& name);
    EventLoop& loop_;
    std::map<std::string, MethodHandler> handlers_;
    std::map<std::string, std::shared_ptr<StreamController<Json>>> eventChannels_;
    // Replies hold a weak reference: a reply that arrives after the registry is gone is dropped.
    std::shared_ptr<bool> alive_;
    std::vector<std::weak_ptr<Completer<Json>>> pending_;
};

// Thin typed wrapper the plug-in clients use.
class MethodChannel {
public:
    MethodChannel(PluginRegistry& registry, std::string name) : registry_(&registry), name_(std::move(name)) {}
    Task<Json> invoke(const std::string& method, Json arguments = nullptr) const {
        return registry_->invoke(name_, method, std::move(arguments));
    }
    const std::string& name() const { return name_; }

private:
    PluginRegistry* registry_;
    std::string name_;
};

}  // namespace veltrin
