#pragma once

// One call on a plug-in channel from a test, with its outcome kept as text once the reply has
// come, so that a test compares one string: "value:<json>", "error:<code>:<message>", or
// "exception:<text>" for anything else the call threw (which no plug-in should produce).
// The test runs its own loop until done().

#include <exception>
#include <string>

#include "engine/channels.h"
#include "engine/task.h"

namespace veltrin::testkit {

class ChannelCall {
public:
    ChannelCall(PluginRegistry& registry, const std::string& channel, const std::string& method, Json arguments)
        : task_(run(registry, channel, method, std::move(arguments))) {}
    ChannelCall(const ChannelCall&) = delete;
    ChannelCall& operator=(const ChannelCall&) = delete;

    bool done() const { return !outcome_.empty(); }
    // Empty while the reply has not come.
    const std::string& outcome() const { return outcome_; }
    // The error's code and message apart, for tests that compare only the code.
    const std::string& errorCode() const { return code_; }
    const std::string& errorMessage() const { return message_; }

private:
    Task<void> run(PluginRegistry& registry, std::string channel, std::string method, Json arguments) {
        try {
            auto reply = registry.invoke(channel, method, std::move(arguments));
            Json value = co_await reply;
            outcome_ = "value:" + value.dump();
        } catch (const ChannelError& e) {
            code_ = e.code();
            message_ = e.what();
            outcome_ = "error:" + code_ + ":" + message_;
        } catch (const std::exception& e) {
            outcome_ = std::string("exception:") + e.what();
        }
    }

    std::string outcome_, code_, message_;
    Task<void> task_;
};

}  // namespace veltrin::testkit
