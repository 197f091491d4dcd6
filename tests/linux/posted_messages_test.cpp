// How the Linux web view turns the JSON texts pages post into the values the application hears.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "web_view/posted_messages.h"

using veltrin::Json;
using veltrin::webview::parseMessageJson;
using veltrin::webview::pieceTakenAnswer;
using veltrin::webview::PostedMessages;

namespace {

// The parser takes a begin and an end pointer, so the length bounds the text, not a terminating
// NUL. A refused text comes back as a discarded value.
Json parse(const std::string& text) { return parseMessageJson(text.data(), text.data() + text.size()); }

// The library's own parse is the yardstick here, so no expected values are written out by hand.
TEST(PostedMessages, ParsesEveryKindOfValueAsTheLibraryDoes) {
    const char* texts[] = {
        R"({"type":"download","fileName":"a.csv","content":"x,y\n1,2","size":3})",
        R"({"a":{"b":[1,{"c":[[],{}]},"d"],"e":null},"f":[true,false]})",
        R"([1,-2,3.5,1e300,-0.0,18446744073709551615,-9223372036854775808])",
        R"("just a text")",
        R"(42)",
        R"(null)",
        R"({"same":1,"same":2})",  // a repeated key keeps its last value
        R"({"escapes":"\u00e9\ud83d\ude00\"\\\/\b\f\n\r\t"})",
        "  {\"spaced\" : [ 1 , 2 ] }  ",
        R"({"":""})",
        R"([[[[[[[[[[["deep"]]]]]]]]]]])",
    };
    for (const char* text : texts) {
        const Json expected = Json::parse(text);
        const Json parsed = parse(text);
        EXPECT_EQ(parsed, expected) << text;
        // Equality alone is too lenient: the library holds 1 and 1.0, or 0.0 and -0.0, for equal.
        // The dumps differ in such cases, so this line also pins the kind of number and the sign
        // of zero.
        EXPECT_EQ(parsed.dump(), expected.dump()) << text;
    }
}

// Refusal must come as a discarded value and not as an exception, which would end the loop. Among
// the texts are valid JSON with something after it, a lone surrogate and a byte that is not UTF-8.
TEST(PostedMessages, TextThatIsNotJsonIsRefused) {
    const char* texts[] = {
        "", "{", "{\"a\":}", "[1,]", "download", "{\"a\":1} trailing", "\"\\ud800\"", "{'a':1}", "[1] [2]", "\"\xff\"",
    };
    for (const char* text : texts) EXPECT_TRUE(parse(text).is_discarded()) << text;
}

// Records what reaches the application's channel; the messages arrive from a worker.
class RecordingSink : public veltrin::EventSink {
public:
    void success(Json event) override {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
        changed_.notify_all();
    }
    // Errors go into the same list as the messages, so a test can see where in the order a refusal
    // came.
    void error(const std::string& code, const std::string& message) override {
        std::lock_guard lock(mutex_);
        events_.push_back(Json{{"error", code}, {"message", message}});
        changed_.notify_all();
    }
    // After 30 seconds this gives up and returns what has come so far, so a caller must check the
    // size before it indexes. The list is copied while the lock is still held, so later events
    // cannot disturb the caller's copy.
    std::vector<Json> waitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        // The condition is tested before the first sleep, so events that arrived before this call
        // are counted and a wake-up without a new event does no harm.
        changed_.wait_for(lock, std::chrono::seconds(30), [&] { return events_.size() >= count; });
        return events_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Json> events_;
};

// The copy comes from malloc because its deleter is free; the two must stay a pair. Copying size()
// + 1 bytes brings the closing NUL along, and memcpy carries over NULs inside the text.
std::shared_ptr<const char> owned(const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(copy, text.data(), text.size() + 1);
    return std::shared_ptr<const char>(copy, &std::free);
}

TEST(PostedMessages, ReachTheChannelInTheOrderTheyWerePostedWithOriginAndAddress) {
    auto sink = std::make_shared<RecordingSink>();
    PostedMessages messages(sink);
    // A large message first: the small ones behind it must not overtake it while it is parsed.
    const std::string large = "{\"n\":0,\"content\":\"" + std::string(2u << 20, 'A') + "\"}";
    // The empty second argument means that no content travels beside the JSON.
    messages.add({owned(large), large.size()}, {}, "http://a.test", "http://a.test/page");
    for (int n = 1; n < 40; ++n) {
        if (n == 30) {
            // Refused unread for its size: its place in the order keeps the refusal.
            messages.refuse("message-too-large", "http://b.test");
            continue;
        }
        // Number 20 is cut short on purpose: its error must appear at index 20, and the messages
        // after it must still arrive.
        const std::string text = n == 20 ? "{not json" : "{\"n\":" + std::to_string(n) + "}";
        messages.add({owned(text), text.size()}, {}, "http://a.test", "http://a.test/" + std::to_string(n));
    }
    // The large message and numbers 1 to 39 make 40 events, since the unparsable text and the
    // refusal each count as one.
    const auto events = sink->waitFor(40);
    ASSERT_EQ(events.size(), 40u);
    // 2u << 20 is 2,097,152 characters: the large content must arrive whole.
    EXPECT_EQ(events[0]["data"]["content"].get_ref<const std::string&>().size(), 2u << 20);
    for (int n = 0; n < 40; ++n) {
        if (n == 20) {
            EXPECT_EQ(events[n],
                      (Json{{"error", "invalid-message"}, {"message", "The page posted a value that is not JSON"}}));
            continue;
        }
        if (n == 30) {
            // The origin given to refuse comes out as the error's message text.
            EXPECT_EQ(events[n], (Json{{"error", "message-too-large"}, {"message", "http://b.test"}}));
            continue;
        }
        EXPECT_EQ(events[n]["data"]["n"], n);
        EXPECT_EQ(events[n]["origin"], "http://a.test");
        EXPECT_EQ(events[n]["url"], n == 0 ? "http://a.test/page" : "http://a.test/" + std::to_string(n));
    }
}

TEST(PostedMessages, AContentSentBesideTheJsonTakesItsEmptyPlace) {
    // The explicit length 5 keeps the NUL: a, NUL, b and the two bytes of one UTF-8 letter.
    // Without it the string would end after the a.
    const std::string withNul("a\0b\xC3\xA9", 5);
    struct Case {
        const char* json;
        std::string content;
        Json expected;  // null: refused as invalid
    };
    const Case cases[] = {
        {R"({"type":"download","content":"","encoding":"base64"})", "QUJD",
         Json{{"type", "download"}, {"content", "QUJD"}, {"encoding", "base64"}}},
        {R"({"content":""})", withNul, Json{{"content", withNul}}},
        // No empty place for it: something other than our page script sent it.
        {R"({"content":"x"})", "QUJD", nullptr},
        {R"({"other":""})", "QUJD", nullptr},
        {R"(["content",""])", "QUJD", nullptr},
        {R"("")", "QUJD", nullptr},
        {R"({"content":""})", "", Json{{"content", ""}}},
    };
    auto sink = std::make_shared<RecordingSink>();
    PostedMessages messages(sink);
    // The content's length is passed on its own, so the one with a NUL is not cut. In the last
    // case the pointer is not null but the length is 0, and the empty place simply stays empty.
    for (const auto& c : cases)
        messages.add({owned(c.json), std::strlen(c.json)}, {owned(c.content), c.content.size()}, "o", "u");
    // Events come in the order of posting, so event i belongs to case i.
    const auto events = sink->waitFor(std::size(cases));
    ASSERT_EQ(events.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        if (cases[i].expected.is_null())
            EXPECT_EQ(events[i].value("error", ""), "invalid-message") << cases[i].json;
        else
            EXPECT_EQ(events[i]["data"], cases[i].expected) << cases[i].json;
    }
}

// A page's Uint8Array crosses as a text of one character per byte (here its UTF-8 form) and
// takes the empty place of "data" as a binary value of exactly those bytes.
TEST(PostedMessages, ABytePieceTakesItsEmptyPlaceAsBinary) {
    using Bytes = std::vector<std::uint8_t>;
    struct Case {
        const char* json;
        std::string byteText;           // UTF-8
        std::optional<Bytes> expected;  // none: refused as invalid
    };
    // U+0000, U+007F, U+0080 and U+00FF: the edges of the one- and two-byte forms.
    const std::string edges("\0\x7F\xC2\x80\xC3\xBF", 6);
    const Case cases[] = {
        {R"({"type":"downloadChunk","id":"a","seq":0,"data":""})", edges, Bytes{0x00, 0x7F, 0x80, 0xFF}},
        {R"({"data":""})", "", Bytes{}},
        {R"({"data":""})", "\xC4\x80", std::nullopt},      // U+0100 is no byte
        {R"({"data":""})", "\xE2\x82\xAC", std::nullopt},  // nor is a three-byte character
        {R"({"data":""})", "a\xC3", std::nullopt},         // cut short
        {R"({"data":""})",
         "\xC3"
         "a",
         std::nullopt},                           // not followed by a continuation
        {R"({"data":"x"})", "ab", std::nullopt},  // no empty place for it
        {R"(["data",""])", "ab", std::nullopt},
    };
    auto sink = std::make_shared<RecordingSink>();
    PostedMessages messages(sink);
    for (const auto& c : cases)
        messages.add({owned(c.json), std::strlen(c.json)}, {}, "o", "u", {owned(c.byteText), c.byteText.size()});
    const auto events = sink->waitFor(std::size(cases));
    ASSERT_EQ(events.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        if (!cases[i].expected) {
            EXPECT_EQ(events[i].value("error", ""), "invalid-message") << cases[i].json;
            continue;
        }
        const Json& data = events[i]["data"]["data"];
        ASSERT_TRUE(data.is_binary()) << events[i].dump();
        EXPECT_EQ(Bytes(data.get_binary().begin(), data.get_binary().end()), *cases[i].expected);
    }
    EXPECT_EQ(events[0]["data"]["seq"], 0);
}

// A null second entry means that no answer may be given. The second case has no data at all and is
// still answered, so the answer rests on the type, id and seq. A seq must be followed by
// something: 0 before a brace is taken, 3 at the very end of the text is not.
TEST(PostedMessages, OnlyAPieceAsTheBridgeWritesItGetsATakenAnswer) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"type":"downloadChunk","id":"1k-a_b","seq":12,"data":"QUJD"})",
         R"({"veltrinTaken":{"id":"1k-a_b","seq":12}})"},
        {R"({"type":"downloadChunk","id":"x","seq":0})", R"({"veltrinTaken":{"id":"x","seq":0}})"},
        // Other kinds, other key orders, and ids or numbers that are not the bridge's.
        {R"({"type":"downloadBegin","id":"x","seq":0})", nullptr},
        {R"({"id":"x","type":"downloadChunk","seq":0})", nullptr},
        {R"({"type":"downloadChunk","id":"x"},"evil":1,"","seq":0})", nullptr},
        {R"({"type":"downloadChunk","id":"","seq":0})", nullptr},
        {R"({"type":"downloadChunk","id":"x","seq":-1})", nullptr},
        {R"({"type":"downloadChunk","id":"x","seq":1e3})", nullptr},
        {R"({"type":"downloadChunk","id":"x","seq":3)", nullptr},
        {"", nullptr},
    };
    for (const auto& [json, answer] : cases) {
        const auto got = pieceTakenAnswer(json);
        if (answer) {
            ASSERT_TRUE(got.has_value()) << json;
            EXPECT_EQ(*got, answer);
            // Parsing the answer proves that it is valid JSON and that seq is still a number: 12
            // in the piece gives 12 in the answer, not a text.
            EXPECT_EQ(Json::parse(*got)["veltrinTaken"]["seq"], Json::parse(json)["seq"]);
        } else {
            EXPECT_FALSE(got.has_value()) << json;
        }
    }
}

}  // namespace
