#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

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
    // "content" text sent beside it (the JSON then holds "" in its place); `byteText`, when it
    // has a text, is the value's "data", a Uint8Array the page posted, as the web view could
    // carry it: a text of one character per byte (U+0000 to U+00FF), here in UTF-8. It is put in
    // its place as a binary value of those bytes, never decoded as Base64 or parsed as JSON. The
    // event carries the value as "data", with "origin" and "url". Text that is not JSON, a text
    // sent aside without its empty place in a map, or a byte text with a character beyond
    // U+00FF, becomes an "invalid-message" error on the channel.
    void add(Text json, Text content, std::string origin, std::string url, Text byteText);
    void add(Text json, Text content, std::string origin, std::string url);
    // A value whose "data" came as the bytes themselves (the JSON holds "" in its place): put
    // there as a binary value; a value without that place is an "invalid-message" error.
    void addWithBytes(Text json, std::vector<std::uint8_t> bytes, std::string origin, std::string url);
    // A message from a document of `origin` that was refused unread (too large, or from a sender
    // the application does not take messages from): an error event with `code` and the origin
    // as its message, in its place.
    void refuse(std::string code, std::string origin);

private:
    struct Queue;
    struct Message;
    void push(Message message);
    std::shared_ptr<Queue> queue_;
};

// The origins whose documents' messages the application takes (setTrustedOrigins); until it
// names any, every sender's are taken and the application decides after reading them.
class MessageSenders {
public:
    void set(const std::vector<std::string>& origins) {
        origins_ = std::set<std::string>(origins.begin(), origins.end());
        named_ = true;
    }
    bool taken(const std::string& origin) const { return !named_ || origins_.count(origin) > 0; }

private:
    std::set<std::string> origins_;
    bool named_ = false;
};

// The answer the host gives a page for one piece of a download it has taken, where the page's
// host channel cannot tell it otherwise (WebView2's postMessage returns nothing):
// {"veltrinTaken":{"id":"<id>","seq":<seq>}}, for a message whose JSON text begins as the page
// bridge writes a piece, {"type":"downloadChunk","id":"<id>","seq":<seq>,...}. Read from the
// text's start only: the piece's data, after it, is never looked at. None for anything else.
inline std::optional<std::string> pieceTakenAnswer(std::string_view json) {
    constexpr std::string_view kStart = "{\"type\":\"downloadChunk\",\"id\":\"";
    if (!json.starts_with(kStart)) return std::nullopt;
    json.remove_prefix(kStart.size());
    std::string id;
    while (!json.empty() && json.front() != '"') {
        const char c = json.front();
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!plain || id.size() >= 64) return std::nullopt;
        id += c;
        json.remove_prefix(1);
    }
    constexpr std::string_view kSeq = "\",\"seq\":";
    if (id.empty() || !json.starts_with(kSeq)) return std::nullopt;
    json.remove_prefix(kSeq.size());
    std::string seq;
    while (!json.empty() && json.front() >= '0' && json.front() <= '9' && seq.size() < 15) {
        seq += json.front();
        json.remove_prefix(1);
    }
    if (seq.empty() || json.empty() || (json.front() != ',' && json.front() != '}')) return std::nullopt;
    return "{\"veltrinTaken\":{\"id\":\"" + id + "\",\"seq\":" + seq + "}}";
}

// The most UTF-16 units a page's message may hold (its JSON and its content together): far more
// than a piece of a download (half a MiB of text), far less than what would hold the main
// thread up while it is copied out of the script engine.
inline constexpr double kMaxMessageUnits = 8.0 * 1024 * 1024;

// The bytes a text of one character per byte stands for, from its UTF-8 form; none when it
// holds a character beyond U+00FF or is not UTF-8.
std::optional<std::vector<std::uint8_t>> bytesOfByteText(const char* first, const char* last);

// The value of a JSON text, or a discarded value when the text is not JSON. Strings are moved
// out of the parser's buffer into the value, never copied.
Json parseMessageJson(const char* first, const char* last);

}  // namespace veltrin::webview
