#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "base64.h"
#include "download_file_store.h"
#include "download_receiver.h"
#include "engine/headless_loop.h"
#include "file_system_error.h"
#include "test_environment.h"

namespace veltrin::app::internal {
namespace {

namespace fs = std::filesystem;

using testkit::readFile;
using testkit::ScopedEnvironment;
using testkit::writeFile;

std::set<std::string> entriesOf(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

std::int64_t nowMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Saves run against a home directory of their own, with the application loop pumped by the
// test while the worker pool does the disk work.
class SaveDownload : public testing::Test {
protected:
    struct Outcome {
        bool done = false;
        std::optional<std::string> path;
        std::exception_ptr error;
    };

    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "veltrin-save-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        home_ = root_ / "home";
        fs::create_directories(home_);
        home.set(home_.string());
        configHome.unset();
        // A save's failure belongs to its awaiter; nothing may surface as unhandled.
        setUnhandledErrorSink(
            [](std::exception_ptr error) { ADD_FAILURE() << "unhandled: " << describeDownloadFailure(error); });
    }

    void TearDown() override {
        setUnhandledErrorSink(nullptr);
        fs::remove_all(root_);
    }

    fs::path downloads() const { return home_ / "Downloads"; }

    // Awaits a save the way the shell screen does, keeping its outcome for the test.
    static Task<void> collect(Task<std::string> save, Outcome& outcome) {
        try {
            std::string path = co_await save;
            outcome.path = std::move(path);
        } catch (...) {
            outcome.error = std::current_exception();
        }
        outcome.done = true;
    }

    // Starts every save at once, then pumps the loop until all have finished.
    std::vector<Outcome> saveAll(std::vector<Json> messages) {
        std::vector<Outcome> outcomes(messages.size());
        std::vector<Task<void>> runs;
        for (std::size_t i = 0; i < messages.size(); ++i) {
            runs.push_back(collect(_saveWindowsDownload(std::move(messages[i])), outcomes[i]));
        }
        const bool finished = loop_.runUntil(
            [&] { return std::all_of(outcomes.begin(), outcomes.end(), [](const Outcome& o) { return o.done; }); });
        if (!finished) ADD_FAILURE() << "the saves did not finish";
        return outcomes;
    }

    Outcome save(Json message) {
        std::vector<Json> one;
        one.push_back(std::move(message));
        return saveAll(std::move(one)).front();
    }

    std::string savedPath(Json message) {
        Outcome outcome = save(std::move(message));
        if (outcome.error) ADD_FAILURE() << describeDownloadFailure(outcome.error);
        return outcome.path.value_or("");
    }

    ScopedEnvironment home{"HOME"};
    ScopedEnvironment configHome{"XDG_CONFIG_HOME"};
    HeadlessLoop loop_;
    CurrentLoop current_{loop_};
    fs::path root_;
    fs::path home_;
};

Json download(const std::string& fileName, const std::string& content, const std::string& encoding = "utf8") {
    return Json{{"type", "download"},
                {"fileName", fileName},
                {"mimeType", "text/plain"},
                {"encoding", encoding},
                {"content", content}};
}

TEST_F(SaveDownload, WritesIntoANewDownloadsFolderAndReturnsTheFullPath) {
    const mode_t oldMask = ::umask(022);
    const std::string path = savedPath(download("report.pdf", "%PDF-1.7 \xC3\xA9"));
    ::umask(oldMask);

    EXPECT_EQ(path, (downloads() / "report.pdf").string());
    EXPECT_EQ(readFile(path), "%PDF-1.7 \xC3\xA9");
    // Nothing but the file itself: no temporary file is left next to it.
    EXPECT_EQ(entriesOf(downloads()), std::set<std::string>{"report.pdf"});
    // The file is the user's like any other they create, not private to this process.
    EXPECT_EQ(fs::status(path).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

TEST_F(SaveDownload, DecodesBase64Content) {
    const std::string path = savedPath(download("bytes.bin", "AP8A/w==", "base64"));
    EXPECT_EQ(readFile(path), std::string("\x00\xFF\x00\xFF", 4));
}

TEST_F(SaveDownload, ATakenNameGetsTheTimeStampAndTheFirstFileIsKept) {
    writeFile(downloads() / "report.pdf", "first");
    const std::int64_t before = nowMilliseconds();
    const std::string path = savedPath(download("report.pdf", "second"));
    const std::int64_t after = nowMilliseconds();

    std::smatch match;
    const std::string name = fs::path(path).filename().string();
    ASSERT_TRUE(std::regex_match(name, match, std::regex(R"(report_(\d+)\.pdf)"))) << path;
    const std::int64_t stamp = std::stoll(match[1]);
    EXPECT_GE(stamp, before);  // milliseconds since the epoch, not seconds
    EXPECT_LE(stamp, after);
    EXPECT_EQ(fs::path(path).parent_path(), downloads());
    EXPECT_EQ(readFile(path), "second");
    EXPECT_EQ(readFile(downloads() / "report.pdf"), "first");
}

TEST_F(SaveDownload, AFolderBearingTheNameCountsAsTaken) {
    fs::create_directories(downloads() / "report.pdf");
    const std::string path = savedPath(download("report.pdf", "data"));
    EXPECT_TRUE(std::regex_match(fs::path(path).filename().string(), std::regex(R"(report_\d+\.pdf)"))) << path;
    EXPECT_EQ(readFile(path), "data");
}

TEST_F(SaveDownload, UsesTheTextFormOfTheNameAndTheDefaults) {
    EXPECT_EQ(savedPath(Json{{"type", "download"}, {"fileName", 42}, {"content", "x"}}), (downloads() / "42").string());
    const std::string unnamed = savedPath(Json{{"type", "download"}, {"fileName", nullptr}});
    EXPECT_EQ(unnamed, (downloads() / "download.bin").string());
    // No content at all: an empty file, still reported as saved.
    EXPECT_TRUE(fs::is_regular_file(unnamed));
    EXPECT_EQ(fs::file_size(unnamed), 0u);
}

TEST_F(SaveDownload, KeepsATraversingNameInsideTheDownloadsFolder) {
    const std::string path = savedPath(download("../../x.txt", "inside"));
    EXPECT_EQ(path, (downloads() / "_._.._x.txt").string());
    EXPECT_FALSE(fs::exists(home_ / "x.txt"));
    EXPECT_FALSE(fs::exists(root_ / "x.txt"));

    // ".." would name the parent folder; its leading dot goes, so it is a file inside.
    const std::string dots = savedPath(download("..", "dots"));
    EXPECT_EQ(dots, (downloads() / "_.").string());
    EXPECT_EQ(readFile(dots), "dots");
}

TEST_F(SaveDownload, CreatesMissingParentsOfTheConfiguredFolder) {
    writeFile(root_ / "config" / "user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/a/b/Incoming\"\n");
    configHome.set((root_ / "config").string());
    const std::string path = savedPath(download("report.pdf", "data"));
    EXPECT_EQ(path, (home_ / "a" / "b" / "Incoming" / "report.pdf").string());
    EXPECT_EQ(readFile(path), "data");
}

TEST_F(SaveDownload, MalformedBase64LeavesTheFolderAndNoFile) {
    Outcome outcome = save(download("report.pdf", "QUJD\nQUJD", "base64"));
    ASSERT_TRUE(outcome.error);
    EXPECT_THROW(std::rethrow_exception(outcome.error), Base64FormatError);
    EXPECT_EQ(describeDownloadFailure(outcome.error).rfind("Invalid Base64 content: ", 0), 0u);
    ASSERT_TRUE(fs::is_directory(downloads()));
    EXPECT_TRUE(entriesOf(downloads()).empty());
}

TEST_F(SaveDownload, FailsReadablyWhenTheFolderCannotBeCreated) {
    writeFile(downloads(), "a file where the folder should be");
    Outcome outcome = save(download("report.pdf", "data"));
    ASSERT_TRUE(outcome.error);
    try {
        std::rethrow_exception(outcome.error);
    } catch (const FileSystemError& error) {
        EXPECT_EQ(error.path(), downloads().string());
        EXPECT_TRUE(error.systemError().has_value());
    }
    const std::string text = describeDownloadFailure(outcome.error);
    EXPECT_NE(text.find("Cannot create the Downloads folder"), std::string::npos) << text;
    EXPECT_NE(text.find(downloads().string()), std::string::npos) << text;
    EXPECT_EQ(readFile(downloads()), "a file where the folder should be");
}

TEST_F(SaveDownload, ANameTooLongIsShortenedKeepingItsExtension) {
    const std::string path = savedPath(download(std::string(300, 'n') + ".txt", "data"));
    EXPECT_EQ(fs::path(path).filename().string(), std::string(251, 'n') + ".txt");
    EXPECT_EQ(readFile(path), "data");
    // Taken now: the time-stamped name is shortened too, and still fits.
    const std::string second = savedPath(download(std::string(300, 'n') + ".txt", "more"));
    const std::string name = fs::path(second).filename().string();
    EXPECT_EQ(name.size(), 255u);
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(n+_\d+\.txt)"))) << name;
    EXPECT_EQ(readFile(second), "more");
}

TEST(PathIsTaken, FailsReadablyWhenTheSystemCannotTell) {
    // No file system takes a name this long; the error carries the path.
    const std::string path = (fs::temp_directory_path() / std::string(300, 'n')).string();
    try {
        pathIsTaken(path);
        ADD_FAILURE() << "no error";
    } catch (const FileSystemError& error) {
        EXPECT_EQ(error.path(), path);
        EXPECT_NE(std::string(error.what()).find("Cannot check whether the file exists"), std::string::npos);
    }
}

// Lowers the largest file this process may write, so that a write fails part way even for
// root. The signal the kernel sends for it is ignored, which turns it into a write error.
std::string encodeForTest(const std::string& bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        for (int shift : {18, 12, 6, 0}) out += kAlphabet[(v >> shift) & 63];
    }
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

void limitFileSize(rlim_t bytes) {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, SIG_IGN);
}

// A write that the disk cuts short: the limit on a file's size stands in for a full disk.
struct FullDiskCase {
    const char* label;
    rlim_t limit;
    const char* fileName;
    std::size_t size;
    bool base64;  // decoded and written in pieces: the limit strikes after some have gone to the disk
    const char* expected;
};

class SaveDownloadOnAFullDisk : public SaveDownload, public testing::WithParamInterface<FullDiskCase> {};

TEST_P(SaveDownloadOnAFullDisk, LeavesNothingUnderAnyName) {
    // The limit holds for the whole process, so the save runs in a child of its own where it
    // cannot cut short anything else this test run writes. The child reports on its stderr and
    // in its exit code.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const FullDiskCase& c = GetParam();
    EXPECT_EXIT(
        {
            fs::create_directories(downloads());
            limitFileSize(c.limit);
            const std::string bytes(c.size, 'y');
            Outcome outcome =
                save(c.base64 ? download(c.fileName, encodeForTest(bytes), "base64") : download(c.fileName, bytes));
            const bool failed = outcome.error != nullptr;
            const bool leftNothing = entriesOf(downloads()).empty();
            if (failed) std::fprintf(stderr, "%s\n", describeDownloadFailure(outcome.error).c_str());
            std::fprintf(stderr, "left nothing: %s\n", leftNothing ? "yes" : "no");
            fs::remove_all(root_);
            std::_Exit(failed && leftNothing ? 0 : 1);
        },
        testing::ExitedWithCode(0), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Writes, SaveDownloadOnAFullDisk,
    testing::Values(FullDiskCase{"TextInOneWrite", 4096, "big.txt", std::size_t{64} * 1024, false,
                                 "Cannot write the downloaded file \\(path: .*/Downloads/big\\.txt\\)"},
                    FullDiskCase{"Base64InPieces", 5u << 20, "big.bin", 9u << 20, true,
                                 "Cannot write the downloaded file"}),
    [](const testing::TestParamInfo<FullDiskCase>& info) { return std::string(info.param.label); });

TEST_F(SaveDownload, AReadOnlyDownloadsFolderFailsReadably) {
    // Run in a child that gives up root's right to write anywhere, so the folder's mode counts.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            fs::create_directories(downloads());
            fs::permissions(downloads(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
            if (::geteuid() == 0) {
                fs::permissions(root_, fs::perms::all);
                fs::permissions(home_, fs::perms::all);
                if (::setgid(65534) != 0 || ::setuid(65534) != 0) std::_Exit(2);
            }
            Outcome outcome = save(download("report.pdf", "data"));
            const bool failed = outcome.error != nullptr;
            const bool leftNothing = entriesOf(downloads()).empty();
            if (failed) std::fprintf(stderr, "%s\n", describeDownloadFailure(outcome.error).c_str());
            std::_Exit(failed && leftNothing ? 0 : 1);
        },
        testing::ExitedWithCode(0), "Cannot create the downloaded file \\(path: .*/Downloads/report\\.pdf\\)");
}

TEST_F(SaveDownload, ConcurrentSavesOfOneNameKeepEveryFile) {
    constexpr int kSaves = 100;
    std::vector<Json> messages;
    messages.reserve(kSaves);
    for (int i = 0; i < kSaves; ++i) messages.push_back(download("same.txt", "content " + std::to_string(i)));
    const std::vector<Outcome> outcomes = saveAll(std::move(messages));

    std::set<std::string> names;
    for (int i = 0; i < kSaves; ++i) {
        ASSERT_FALSE(outcomes[i].error) << describeDownloadFailure(outcomes[i].error);
        ASSERT_TRUE(outcomes[i].path);
        const std::string& path = *outcomes[i].path;
        EXPECT_EQ(readFile(path), "content " + std::to_string(i)) << path;
        const std::string name = fs::path(path).filename().string();
        EXPECT_TRUE(name == "same.txt" || std::regex_match(name, std::regex(R"(same_\d+(_\d+)?\.txt)"))) << name;
        names.insert(name);
    }
    EXPECT_EQ(names.size(), static_cast<std::size_t>(kSaves));
    EXPECT_EQ(entriesOf(downloads()), names);
    EXPECT_EQ(names.count("same.txt"), 1u);
}

TEST_F(SaveDownload, ANameTakenAfterTheTestIsNotOverwritten) {
    // As if other saves took both names between this save's existence test and its write.
    fs::create_directories(downloads());
    writeFile(downloads() / "x.txt", "one");
    writeFile(downloads() / "x_5.txt", "two");
    DownloadNameSequence names("x.txt", false, [] { return std::int64_t{5}; });
    const std::string path = writeNewFile(downloads().string(), {'n', 'e', 'w'}, names);

    EXPECT_EQ(path, (downloads() / "x_5_2.txt").string());
    EXPECT_EQ(readFile(path), "new");
    EXPECT_EQ(readFile(downloads() / "x.txt"), "one");
    EXPECT_EQ(readFile(downloads() / "x_5.txt"), "two");
    EXPECT_EQ(entriesOf(downloads()).size(), 3u);
}

}  // namespace
}  // namespace veltrin::app::internal
