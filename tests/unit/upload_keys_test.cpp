// Which uploads of a view were taken, so each is taken once however often it comes.
#include "web_view/upload_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using veltrin::webview::UploadKeys;

namespace {

TEST(UploadKeys, KnowsTheKeysThePageMakes) {
    const std::vector<std::string> wellFormed = {"a", "1k2x-3", "0123456789abcdefghijklmnopqrstuvwxyz-",
                                                 std::string(64, 'z')};
    for (const std::string& key : wellFormed) EXPECT_TRUE(UploadKeys::wellFormed(key)) << key;
    const std::vector<std::string> refused = {"", std::string(65, 'a'), "A", "a b", "a&json=", "\xC3\xA9"};
    for (const std::string& key : refused) EXPECT_FALSE(UploadKeys::wellFormed(key)) << key;
}

// A repeat that comes while the first is read is answered as the first was; a first that was not
// taken leaves the key free for the page's script message.
TEST(UploadKeys, ARepeatIsAnsweredAsTheFirst) {
    struct Case {
        const char* name;
        bool taken;
        unsigned status;
        UploadKeys::State after;
        bool messageTaken;  // the key's script message, later
    };
    for (const Case c : {Case{"taken", true, 200, UploadKeys::State::taken, false},
                         Case{"unreadable", false, 503, UploadKeys::State::unknown, true},
                         Case{"too large", false, 413, UploadKeys::State::unknown, true}}) {
        SCOPED_TRACE(c.name);
        UploadKeys keys;
        EXPECT_EQ(keys.state("k-1"), UploadKeys::State::unknown);
        keys.reading("k-1");
        EXPECT_EQ(keys.state("k-1"), UploadKeys::State::reading);
        std::vector<unsigned> answers;
        keys.wait("k-1", [&](unsigned status) { answers.push_back(status); });
        keys.wait("k-1", [&](unsigned status) { answers.push_back(status); });
        EXPECT_TRUE(answers.empty());
        // Another key's end answers none of them.
        keys.reading("k-2");
        keys.ended("k-2", true, 200);
        EXPECT_TRUE(answers.empty());
        keys.ended("k-1", c.taken, c.status);
        EXPECT_EQ(answers, std::vector<unsigned>({c.status, c.status}));
        EXPECT_EQ(keys.state("k-1"), c.after);
        EXPECT_EQ(keys.takeOnce("k-1"), c.messageTaken);
        EXPECT_FALSE(keys.takeOnce("k-1"));
    }
}

TEST(UploadKeys, AScriptMessageIsTakenOnlyWhenItsUploadWasNot) {
    UploadKeys keys;
    EXPECT_TRUE(keys.takeOnce("sent-as-message"));
    EXPECT_FALSE(keys.takeOnce("sent-as-message"));
    EXPECT_EQ(keys.state("sent-as-message"), UploadKeys::State::taken);
    // Still being read: its bytes are in hand, and the message would be a second copy.
    keys.reading("in-hand");
    EXPECT_FALSE(keys.takeOnce("in-hand"));
}

TEST(UploadKeys, KeepsTheLatestTakenKeysAndAnswersWhatWaitsWhenTheViewGoes) {
    UploadKeys keys;
    for (int i = 0; i < 1100; ++i) keys.takeOnce("k-" + std::to_string(i));
    EXPECT_EQ(keys.state("k-0"), UploadKeys::State::unknown);
    EXPECT_EQ(keys.state("k-1099"), UploadKeys::State::taken);
    EXPECT_EQ(keys.state("k-100"), UploadKeys::State::taken);
    // A key read while the oldest are let go keeps its state.
    keys.reading("long-read");
    for (int i = 0; i < 1100; ++i) keys.takeOnce("m-" + std::to_string(i));
    EXPECT_EQ(keys.state("long-read"), UploadKeys::State::reading);

    std::vector<unsigned> answers;
    keys.wait("long-read", [&](unsigned status) { answers.push_back(status); });
    keys.abandon(503);
    EXPECT_EQ(answers, std::vector<unsigned>({503}));
    EXPECT_EQ(keys.state("long-read"), UploadKeys::State::unknown);
    EXPECT_EQ(keys.state("m-1099"), UploadKeys::State::unknown);
}

}  // namespace
