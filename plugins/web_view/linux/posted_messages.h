#pragma once

#include <memory>
#include <string>

#include "engine/channels.h"

namespace veltrin::webview {

// The messages pages post, turned from their JSON text into values away from the main thread (a
// download of tens of megabytes takes a good part of a second to parse) and handed to the
// application's event channel in the order they were posted. Each parsed value is built from the
// text once, its strings moved rather than copied into it.
class PostedMessages {
public:
    explicit PostedMessages(std::shared_ptr<EventSink> sink);

    // A text handed over from the web view (UTF-8, `length` bytes), owned from here on.
    struct Text {
        std::shared_ptr<const char> text;
        std::size_t length = 0;
    };

    // `json` is the page's value as JSON text; `content`, when it has a text, is the value's
    // "content" text sent beside it (the JSON then holds "" in its place). The event carries the
    // value as "data", with "origin" and "url". Text that is not JSON, or a content text without
    // its empty place in a map, becomes an "invalid-message" error on the channel.
    void add(Text json, Text content, std::string origin, std::string url);
    // A message from a document of `origin` that was refused unread for its size: an error
    // event with the code kMessageTooLarge and the origin as its message, in its place.
    void refuseTooLarge(std::string origin);

private:
    struct Queue;
    struct Message;
    void push(Message message);
    std::shared_ptr<Queue> queue_;
};

// The most UTF-16 units a page's message may hold (its JSON and its content together): far more
// than a piece of a download (half a MiB of text), far less than what would hold the main
// thread up while it is copied out of the script engine.
inline constexpr double kMaxMessageUnits = 8.0 * 1024 * 1024;

// The value of a JSON text, or a discarded value when the text is not JSON. Strings are moved
// out of the parser's buffer into the value, never copied.
Json parseMessageJson(const char* first, const char* last);

}  // namespace veltrin::webview
