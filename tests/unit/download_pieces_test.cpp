#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "download_pieces.h"
#include "engine/headless_loop.h"
#include "engine/worker_pool.h"
#include "test_environment.h"

namespace veltrin::app::internal {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOrigin = "https://erp.example.com";
constexpr const char* kPage = "https://erp.example.com/orders";

using testkit::readFile;

std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    if (!fs::exists(folder)) return files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
    return files;
}

Json begin(const std::string& id, std::uint64_t size, const std::string& encoding = "base64",
           const std::string& name = "orders.csv") {
    return Json{{"type", kDownloadBegin}, {"id", id},    {"fileName", name}, {"mimeType", "text/csv"},
                {"encoding", encoding},   {"size", size}};
}
Json chunk(const std::string& id, int seq, const std::string& data) {
    return Json{{"type", kDownloadChunk}, {"id", id}, {"seq", seq}, {"data", data}};
}
// A piece as the Linux web view hands over a typed array: the bytes as a binary value.
Json bytesChunk(const std::string& id, int seq, const std::string& bytes) {
    return Json{{"type", kDownloadChunk},
                {"id", id},
                {"seq", seq},
                {"data", Json::binary(std::vector<std::uint8_t>(bytes.begin(), bytes.end()))}};
}
Json end(const std::string& id) { return Json{{"type", kDownloadEnd}, {"id", id}}; }

// Pieces taken against a home directory of their own, with the application loop pumped by the
// test while the worker pool writes.
class DownloadInPieces : public testing::Test {
protected:
    void SetUp() override {
        setUnhandledErrorSink([](std::exception_ptr) { ADD_FAILURE() << "a failure went unhandled"; });
        pieces_ = std::make_shared<DownloadPieces>([this](const std::string& notice) { notices_.push_back(notice); });
    }
    void TearDown() override {
        pieces_->close();
        // Whatever was under way removes its temporary file before the folder goes.
        loop().runUntil([&] {
            for (const auto& file : filesIn(downloads()))
                if (file.filename().string().starts_with(".veltrin-download-")) return false;
            return true;
        });
        // A write still on a worker reads the home directory the fixture is about to restore,
        // and what it posts back (its coroutine's resumption) must run before the loop goes.
        do {
            WorkerPool::shared().waitUntilIdle();
        } while (loop().runUntilIdle() > 0);
        setUnhandledErrorSink(nullptr);
    }
    HeadlessLoop& loop() { return loop_; }
    fs::path downloads() const { return home_.downloads(); }

    void take(Json message, const std::string& origin = kOrigin) { pieces_->take(std::move(message), origin, kPage); }
    // Pumps the loop until the first notice, which it returns.
    std::string firstNotice() {
        EXPECT_TRUE(loop().runUntil([&] { return !notices_.empty(); })) << "no notice came";
        return notices_.empty() ? std::string() : notices_.front();
    }
    // Pumps until the Downloads folder holds nothing, and says whether it came to that.
    bool folderEmpties() {
        return loop().runUntil([&] { return pieces_->active() == 0 && filesIn(downloads()).empty(); });
    }

    testkit::TemporaryHome home_;
    HeadlessLoop loop_;
    CurrentLoop current_{loop_};
    std::vector<std::string> notices_;
    std::shared_ptr<DownloadPieces> pieces_;
};

TEST_F(DownloadInPieces, PiecesInOrderMakeTheWholeFileUnderItsName) {
    struct Case {
        const char* encoding;
        std::vector<std::string> data;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"base64", {"YWJj", "ZGVm", "Z2g="}, "abcdefgh"},
        {"base64", {}, ""},
        // Text pieces are saved as their UTF-8 bytes; a character never straddles two.
        {"utf8", {"caf\xC3\xA9;", "\xF0\x9F\x93\xA6", ""}, "caf\xC3\xA9;\xF0\x9F\x93\xA6"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding + std::string(" case ") + std::to_string(n));
        notices_.clear();
        const std::string id = "t" + std::to_string(n++);
        take(begin(id, c.bytes.size(), c.encoding,
                   "r\xE2\x80\xAE"
                   "vsc.exe"));
        for (std::size_t seq = 0; seq < c.data.size(); ++seq) take(chunk(id, static_cast<int>(seq), c.data[seq]));
        take(end(id));
        const std::string notice = firstNotice();
        ASSERT_TRUE(notice.starts_with("Downloaded to ")) << notice;
        const fs::path saved = notice.substr(std::string("Downloaded to ").size());
        // The name rules of a whole download hold: the reordering character is replaced.
        EXPECT_EQ(saved.parent_path(), downloads());
        EXPECT_EQ(saved.filename().string().find("\xE2\x80\xAE"), std::string::npos);
        EXPECT_EQ(readFile(saved), c.bytes);
        EXPECT_EQ(filesIn(downloads()).size(), 1u) << "a temporary file was left beside the download";
        EXPECT_EQ(pieces_->active(), 0u);
        fs::remove(saved);
    }
}

TEST_F(DownloadInPieces, ARefusedPieceEndsTheDownloadWithAFailureAndNoFile) {
    struct Case {
        const char* what;
        std::vector<Json> after;  // what follows begin("a", 6) and the piece "YWJj"
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"out of order", {chunk("a", 2, "ZGVm")}, "out of order"},
        {"a repeated piece", {chunk("a", 0, "ZGVm")}, "out of order"},
        {"beyond the announced size", {chunk("a", 1, "ZGVmZ2hp")}, "more than the size it announced"},
        {"short of the announced size", {end("a")}, "less than the size it announced"},
        {"not whole Base64", {chunk("a", 1, "ZGV")}, "not whole Base64"},
        {"malformed Base64", {chunk("a", 1, "Z$Vm"), end("a")}, "Base64"},
        {"no content", {chunk("a", 1, "")}, ""},
        {"the page gives up",
         {Json{{"type", kDownloadAbort}, {"id", "a"}, {"reason", "Blob revoked"}}},
         "Blob revoked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        notices_.clear();
        take(begin("a", 6));
        take(chunk("a", 0, "YWJj"));
        for (const Json& message : c.after) take(message);
        if (std::string(c.what) == "no content") {
            // An empty piece adds nothing and is no fault; the download is still short at its end.
            take(end("a"));
        }
        const std::string notice = firstNotice();
        EXPECT_TRUE(notice.starts_with("Download failed: orders.csv: ")) << notice;
        EXPECT_NE(notice.find(c.reason), std::string::npos) << notice;
        EXPECT_TRUE(folderEmpties()) << "the temporary file stayed";
        // The pieces still on their way say nothing more.
        take(chunk("a", 5, "ZGVm"));
        loop().runUntilIdle();
        EXPECT_EQ(notices_.size(), 1u);
        take(end("a"));
    }
}

TEST_F(DownloadInPieces, BytePiecesAreWrittenAsTheyAreAndCheckedLikeText) {
    // Every byte value, U+0000 and invalid UTF-8 included: nothing may read them as text.
    std::string all;
    for (int value = 0; value < 256; ++value) all += static_cast<char>(value);
    struct Case {
        const char* what;
        std::vector<Json> messages;  // after begin("a", 260 bytes, "bytes")
        const char* notice;          // the start of the notice, or of its reason after the name
        std::string saved;           // what the file holds when it is saved
    };
    const std::string tail("\xFF\0\x80z", 4);
    const std::vector<Case> cases = {
        {"in order",
         {bytesChunk("a", 0, all.substr(0, 100)), bytesChunk("a", 1, ""), bytesChunk("a", 2, all.substr(100)),
          bytesChunk("a", 3, tail), end("a")},
         "Downloaded to ",
         all + tail},
        {"a missing piece", {bytesChunk("a", 0, all), bytesChunk("a", 2, tail), end("a")}, "out of order", ""},
        {"too large", {bytesChunk("a", 0, all), bytesChunk("a", 1, tail + "!")}, "more than the size", ""},
        {"short", {bytesChunk("a", 0, all), end("a")}, "less than the size", ""},
        // A text piece in a download announced as bytes, and bytes where Base64 was announced.
        {"text for bytes", {chunk("a", 0, "YWJj")}, "holds no content", ""},
        {"another id", {bytesChunk("b", 0, all)}, "Download failed: the page sent part of a download it had not", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        notices_.clear();
        take(begin("a", all.size() + tail.size(), kBytesEncoding));
        for (const Json& message : c.messages) take(message);
        const std::string notice = firstNotice();
        if (c.saved.empty()) {
            EXPECT_NE(notice.find(c.notice), std::string::npos) << notice;
            EXPECT_TRUE(notice.starts_with("Download failed: ")) << notice;
            pieces_->discardAll();
            EXPECT_TRUE(folderEmpties()) << "the temporary file stayed";
            continue;
        }
        ASSERT_TRUE(notice.starts_with(c.notice)) << notice;
        const fs::path saved = notice.substr(std::string("Downloaded to ").size());
        EXPECT_EQ(readFile(saved), c.saved);
        fs::remove(saved);
    }
    // Bytes where Base64 text was announced are refused too.
    notices_.clear();
    take(begin("c", 3));
    take(bytesChunk("c", 0, "abc"));
    EXPECT_NE(firstNotice().find("holds no content"), std::string::npos) << notices_.front();
    EXPECT_TRUE(folderEmpties());
}

TEST_F(DownloadInPieces, PiecesAreTakenOnlyFromTheOriginThatBegan) {
    take(begin("a", 6));
    take(chunk("a", 0, "YWJj"));
    // Another document with the same id cannot add to it, nor end it.
    take(chunk("a", 1, "eHh4"), "https://other.example.com");
    take(end("a"), "https://other.example.com");
    ASSERT_EQ(firstNotice(), "Download failed: the page sent part of a download it had not begun.");
    take(chunk("a", 1, "ZGVm"));
    take(end("a"));
    // The stranger's end said nothing more: one notice for its pieces, then the file's.
    ASSERT_TRUE(loop().runUntil([&] { return notices_.size() >= 2; }));
    EXPECT_EQ(notices_.size(), 2u);
    const std::string saved = notices_.back();
    ASSERT_TRUE(saved.starts_with("Downloaded to ")) << saved;
    EXPECT_EQ(readFile(saved.substr(14)), "abcdef");
}

TEST_F(DownloadInPieces, APieceAfterTheEndIsDroppedAndTheFileKept) {
    take(begin("a", 6));
    take(chunk("a", 0, "YWJj"));
    take(chunk("a", 1, "ZGVm"));
    take(end("a"));
    take(chunk("a", 2, "eHh4"));
    const std::string notice = firstNotice();
    ASSERT_TRUE(notice.starts_with("Downloaded to ")) << notice;
    EXPECT_EQ(readFile(notice.substr(14)), "abcdef");
    loop().runUntilIdle();
    EXPECT_EQ(notices_.size(), 1u);
}

TEST_F(DownloadInPieces, UnknownIdsAndBeginsWithoutSizeFail) {
    take(chunk("nobody", 0, "YWJj"));
    EXPECT_EQ(firstNotice(), "Download failed: the page sent part of a download it had not begun.");
    notices_.clear();
    Json noSize = begin("b", 0);
    noSize.erase("size");
    take(noSize);
    EXPECT_EQ(firstNotice(), "Download failed: orders.csv: the page did not say how large the file is.");
    notices_.clear();
    take(begin("c", 3));
    take(begin("c", 3));
    EXPECT_EQ(firstNotice(), "Download failed: orders.csv: The page began the same download twice.");
    EXPECT_TRUE(folderEmpties());
}

TEST_F(DownloadInPieces, APageThatGoesAwayLeavesNoFileAndNoNotice) {
    take(begin("a", 9));
    take(chunk("a", 0, "YWJj"));
    take(chunk("a", 1, "ZGVm"));
    // Once the first pieces are on the disk, the page goes.
    ASSERT_TRUE(loop().runUntil([&] { return !filesIn(downloads()).empty(); }));
    ASSERT_TRUE(loop().runUntil([&] { return fs::file_size(filesIn(downloads()).front()) == 6; }));
    pieces_->discardAll();
    EXPECT_EQ(pieces_->active(), 0u);
    EXPECT_TRUE(folderEmpties());
    EXPECT_TRUE(notices_.empty()) << notices_.front();
}

TEST_F(DownloadInPieces, APageThatStopsSendingEndsInAFailureAndNoFile) {
    take(begin("a", 9));
    take(chunk("a", 0, "YWJj"));
    ASSERT_TRUE(loop().runUntil([&] { return !filesIn(downloads()).empty(); }));
    loop().advance(DownloadPieces::kStalledAfter - std::chrono::seconds(1));
    take(chunk("a", 1, "ZGVm"));  // in time: the wait starts again
    loop().advance(DownloadPieces::kStalledAfter - std::chrono::seconds(1));
    EXPECT_TRUE(notices_.empty());
    loop().advance(std::chrono::seconds(2));
    EXPECT_EQ(firstNotice(), "Download failed: orders.csv: The page stopped sending the file.");
    EXPECT_TRUE(folderEmpties());
}

TEST_F(DownloadInPieces, ClosedWhileAPieceIsWrittenLeavesNoFileAndNoNotice) {
    // A piece large enough to be under way when the screen goes.
    take(begin("a", 3u << 20));
    take(chunk("a", 0, std::string(4u << 20, 'Q')));
    pieces_->close();
    EXPECT_TRUE(folderEmpties());
    loop().runUntilIdle();
    EXPECT_TRUE(notices_.empty());
}

}  // namespace
}  // namespace veltrin::app::internal
