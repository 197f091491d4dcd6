#include "engine/channels.h"

namespace veltrin {

MethodReply::MethodReply(std::function<void(std::exception_ptr, Json)> deliver) : deliver_(std::move(deliver)) {}

MethodReply::~MethodReply() {
    if (deliver_) deliver_(std::make_exception_ptr(BrokenPromise()), nullptr);
}

void MethodReply::success(Json value) {
    if (auto d = std::exchange(deliver_, nullptr)) d(nullptr, std::move(value));
}

void MethodReply::error(const std::string& code, const std::string& message) {
    if (auto d = std::exchange(deliver_, nullptr)) d(std::make_exception_ptr(ChannelError(code, message)), nullptr);
}

void MethodReply::notImplemented(const std::string& method) {
    error("not-implemented", "The method " + method + " is not implemented");
}

namespace {
// Posts each event to the loop; safe from any thread, and harmless once the channel is gone.
class PostingSink : public EventSink {
public:
    PostingSink(EventLoop& loop, std::weak_ptr<StreamController<Json>> channel)
        : loop_(loop), channel_(std::move(channel)) {}
    void success(Json event) override {
        loop_.post([weak = channel_, event = std::move(event)]() mutable {
            if (auto c = weak.lock()) c->add(std::move(event));
        });
    }
    void error(const std::string& code, const std::string& message) override {
        loop_.post([weak = channel_, code, message] {
            if (auto c = weak.lock()) c->addError(std::make_exception_ptr(ChannelError(code, message)));
        });
    }

private:
    EventLoop& loop_;
    std::weak_ptr<StreamController<Json>> channel_;
};
}  // namespace

PluginRegistry::PluginRegistry(EventLoop& loop) : loop_(loop), alive_(std::make_shared<bool>(true)) {}

PluginRegistry::~PluginRegistry() {
    abandonPendingCalls();
    for (auto& [name, channel] : eventChannels_) channel->close();
}

void PluginRegistry::abandonPendingCalls() {
    *alive_ = false;
    alive_ = std::make_shared<bool>(true);
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& weak : pending)
        if (auto c = weak.lock()) c->fail(std::make_exception_ptr(BrokenPromise()));
}

void PluginRegistry::setMethodHandler(const std::string& channel, MethodHandler handler) {
    if (handler)
        handlers_[channel] = std::move(handler);
    else
        handlers_.erase(channel);
}

std::shared_ptr<StreamController<Json>> PluginRegistry::channelFor(const std::string& name) {
    auto& slot = eventChannels_[name];
    if (!slot) slot = std::make_shared<StreamController<Json>>(true);
    return slot;
}

std::shared_ptr<EventSink> PluginRegistry::eventSink(const std::string& channel) {
    return std::make_shared<PostingSink>(loop_, channelFor(channel));
}

Stream<Json> PluginRegistry::events(const std::string& channel) { return channelFor(channel)->stream(); }

Task<Json> PluginRegistry::invoke(const std::string& channel, const std::string& method, Json arguments) {
    auto completer = std::make_shared<Completer<Json>>();
    auto it = handlers_.find(channel);
    if (it == handlers_.end()) {
        throw ChannelError("missing-plugin", "No plug-in answers on channel " + channel);
    }
    std::erase_if(pending_, [](const auto& w) { return w.expired(); });
    pending_.push_back(completer);
    EventLoop* loop = &loop_;
    std::weak_ptr<bool> alive = alive_;
    // The handler may answer synchronously or from another thread; either way the answer is
    // posted, so the caller always resumes from the loop.
    MethodReply reply([loop, alive, completer](std::exception_ptr error, Json value) {
        if (!alive.lock()) return;
        loop->post([completer, error, value = std::move(value)]() mutable {
            if (error)
                completer->fail(error);
            else
                completer->complete(std::move(value));
        });
    });
    auto handler = it->second;  // a handler may replace itself
    try {
        handler(method, arguments, std::move(reply));
    } catch (const Json::exception& e) {
        // The plug-in read a member that is missing or of another type (or arguments that are no
        // object): the caller gets a channel error like any other refusal. This answer comes
        // first; the reply the handler dropped while throwing reaches a settled call.
        completer->fail(std::make_exception_ptr(
            ChannelError("invalid-argument", "The arguments of " + method + " cannot be read: " + e.what())));
    }
    auto answer = completer->future();
    Json value = co_await answer;
    co_return value;
}

}  // namespace veltrin
