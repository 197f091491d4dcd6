/*
 * Posted messages are queued on the caller's thread and turned into events on the sink by a pooled
 * worker. Every entry point ends in push, which appends under the queue's mutex and submits a
 * drain only when none is under way, so events leave in posting order. The drain parses the JSON,
 * then fills its empty "content" or "data" place with what travelled beside the text. A refusal or
 * a failed step becomes an error event in the message's own turn.
 */
#include "web_view/posted_messages.h"

#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/worker_pool.h"

namespace veltrin::webview {

namespace {

// Builds a value from the parser's events. The library's own builder copies every string out of
// the parser's buffer; for a download's content that is a second copy of tens of megabytes.
class MovingValueBuilder {
public:
    explicit MovingValueBuilder(Json& root) : root_(root) {}

    bool null() { return place(Json(nullptr)); }
    bool boolean(bool value) { return place(Json(value)); }
    bool number_integer(Json::number_integer_t value) { return place(Json(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return place(Json(value)); }
    bool number_float(Json::number_float_t value, const Json::string_t&) { return place(Json(value)); }
    // The parser hands over its own token buffer, which it refills for the next token, so the text
    // may be taken out of it.
    bool string(Json::string_t& value) { return place(Json(std::move(value))); }
    bool binary(Json::binary_t& value) { return place(Json::binary(std::move(value))); }
    bool start_object(std::size_t) { return open(Json::object()); }
    // The name waits here until its value arrives. Opening a nested object uses it up first, so
    // the inner keys may overwrite it.
    bool key(Json::string_t& name) {
        key_ = std::move(name);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_array() { return close(); }
    template <typename Exception>
    bool parse_error(std::size_t, const std::string&, const Exception&) {
        return false;
    }

private:
    // The new value's place: the root, the end of the open array, or the open object's entry
    // under the last key (a repeated key keeps its last value, as the library's builder does).
    Json* put(Json&& value) {
        // No container is open only for the top-level value. For {"a":[1]} the object becomes the
        // root, the array goes under "a", and 1 is appended to the array.
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Json& parent = *open_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        // A new name makes a null entry and a repeated one finds the old entry; the assignment
        // replaces either, so {"a":1,"a":2} ends with 2.
        Json& entry = parent[std::move(key_)];
        entry = std::move(value);
        return &entry;
    }
    bool place(Json&& value) {
        put(std::move(value));
        return true;
    }
    bool open(Json&& container) {
        // The pointer stays good while the container is open: values go only into the innermost
        // one, so the array or object that holds it does not grow until it is closed.
        open_.push_back(put(std::move(container)));
        return true;
    }
    bool close() {
        open_.pop_back();
        return true;
    }

    Json& root_;
    std::vector<Json*> open_;
    std::string key_;
};

}  // namespace

Json parseMessageJson(const char* first, const char* last) {
    Json value;
    MovingValueBuilder builder(value);
    // The whole text must be one value: anything but white space after it fails too. What was
    // built before the failure is dropped.
    if (!Json::sax_parse(first, last, &builder)) return Json(Json::value_t::discarded);
    return value;
}

std::optional<std::vector<std::uint8_t>> bytesOfByteText(const char* first, const char* last) {
    std::vector<std::uint8_t> bytes;
    // Each byte takes one or two units of the text, so its length is an upper bound and the vector
    // never grows.
    bytes.reserve(static_cast<std::size_t>(last - first));
    for (const char* at = first; at != last; ++at) {
        const auto lead = static_cast<std::uint8_t>(*at);
        if (lead < 0x80) {
            bytes.push_back(lead);
            continue;
        }
        // U+0080 to U+00FF are two bytes in UTF-8, 110000xx 10xxxxxx; anything else is no byte.
        if ((lead & 0xFE) != 0xC2 || at + 1 == last) return std::nullopt;
        // The lead is C2 or C3 here, and a second unit exists.
        const auto next = static_cast<std::uint8_t>(*++at);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        // For U+00E9, sent as C3 A9, the lead gives 3 << 6 = C0 and the next unit 29, together E9.
        bytes.push_back(static_cast<std::uint8_t>(((lead & 0x03) << 6) | (next & 0x3F)));
    }
    return bytes;
}

// add and addWithBytes fill this by position, so the order of the members matters. byteText and
// bytes are two ways to bring the same "data"; a message has at most one of them.
struct PostedMessages::Message {
    Text json, content;
    std::string origin, url;
    std::string refusal;  // refused unread with this code
    Text byteText;
    // An optional, so that an empty array that was sent still differs from none.
    std::optional<std::vector<std::uint8_t>> bytes;
};

namespace {

// Puts what was sent beside the JSON into its empty place under `key`; false when the value has
// no such place.
template <typename Aside>
bool putAside(Json& value, const char* key, Aside&& aside) {
    // Only an existing, empty string counts as a place, so what is sent aside never overwrites a
    // value the page wrote. A value that is not an object compares end with end and is turned
    // down.
    auto place = value.is_object() ? value.find(key) : value.end();
    if (place == value.end() || !place->is_string() || !place->get_ref<const std::string&>().empty()) return false;
    *place = std::forward<Aside>(aside);
    return true;
}

}  // namespace

struct PostedMessages::Queue {
    std::shared_ptr<EventSink> sink;
    std::mutex mutex;
    std::deque<Message> waiting;
    // Guarded by the mutex: true from the push that submits a drain until that drain finds nothing
    // waiting.
    bool draining = false;

    // Runs on a worker until no message waits; one drain at a time keeps the messages in order.
    void drain() {
        while (true) {
            Message message;
            {
                std::lock_guard lock(mutex);
                // The test and the clearing share one lock. Were they apart, a push in between
                // would see a drain under way, submit none, and leave its message waiting.
                if (waiting.empty()) {
                    draining = false;
                    return;
                }
                // Taken out under the lock, then parsed and delivered without it, so push does not
                // wait for a long parse.
                message = std::move(waiting.front());
                waiting.pop_front();
            }
            if (!message.refusal.empty()) {
                sink->error(message.refusal, message.origin);
                continue;
            }
            Json value = parseMessageJson(message.json.text.get(), message.json.text.get() + message.json.length);
            message.json.text.reset();  // the text is not needed beside its value
            // The pointer decides, not the length: an empty text that was sent still needs its
            // place.
            if (message.content.text && !value.is_discarded()) {
                if (!putAside(value, "content", std::string(message.content.text.get(), message.content.length)))
                    value = Json(Json::value_t::discarded);
                message.content.text.reset();
            }
            if (message.byteText.text && !value.is_discarded()) {
                auto bytes =
                    bytesOfByteText(message.byteText.text.get(), message.byteText.text.get() + message.byteText.length);
                message.byteText.text.reset();
                if (!bytes || !putAside(value, "data", Json::binary(std::move(*bytes))))
                    value = Json(Json::value_t::discarded);
            }
            if (message.bytes && !value.is_discarded()) {
                if (!putAside(value, "data", Json::binary(std::move(*message.bytes))))
                    value = Json(Json::value_t::discarded);
                message.bytes.reset();
            }
            // All failures above meet here, so a message gives one error at most and the drain
            // goes on with the next.
            if (value.is_discarded()) {
                sink->error("invalid-message", "The page posted a value that is not JSON");
                continue;
            }
            Json event = Json::object();
            event["data"] = std::move(value);
            event["origin"] = std::move(message.origin);
            event["url"] = std::move(message.url);
            sink->success(std::move(event));
        }
    }
};

PostedMessages::PostedMessages(std::shared_ptr<EventSink> sink) : queue_(std::make_shared<Queue>()) {
    queue_->sink = std::move(sink);
}

// Goes through the queue instead of straight to the sink, so the error cannot overtake messages
// still being parsed.
void PostedMessages::refuse(std::string code, std::string origin) {
    Message message;
    message.origin = std::move(origin);
    message.refusal = std::move(code);
    push(std::move(message));
}

void PostedMessages::add(Text json, Text content, std::string origin, std::string url) {
    add(std::move(json), std::move(content), std::move(origin), std::move(url), Text{});
}

void PostedMessages::add(Text json, Text content, std::string origin, std::string url, Text byteText) {
    push({std::move(json), std::move(content), std::move(origin), std::move(url), {}, std::move(byteText), {}});
}

void PostedMessages::addWithBytes(Text json, std::vector<std::uint8_t> bytes, std::string origin, std::string url) {
    Message message{std::move(json), {}, std::move(origin), std::move(url), {}, {}, std::move(bytes)};
    push(std::move(message));
}

void PostedMessages::push(Message message) {
    {
        std::lock_guard lock(queue_->mutex);
        queue_->waiting.push_back(std::move(message));
        // The drain under way looks at the queue again under this mutex before it stops, so it
        // will find the message.
        if (queue_->draining) return;
        queue_->draining = true;
    }
    // The task holds its own share of the queue, so the queue and its sink last until the drain
    // ends, even when this object goes first.
    WorkerPool::shared().submit([queue = queue_] { queue->drain(); });
}

}  // namespace veltrin::webview
