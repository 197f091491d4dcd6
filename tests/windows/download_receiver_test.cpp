// The download receiver as the Windows edition builds it: the Downloads folder under
// %USERPROFILE% with backslash paths, device names made safe, files really written.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <thread>

#include "download_file_store.h"
#include "download_receiver.h"
#include "engine/headless_loop.h"
#include "windows_test_environment.h"

namespace {

using veltrin::app::internal::Json;
namespace fs = std::filesystem;
using veltrin::testkit::readFile;
using veltrin::testkit::ScopedEnvironment;
using veltrin::testkit::TemporaryProfile;

std::string utf8(const std::wstring& wide) {
    const std::u8string u = fs::path(wide).u8string();
    return std::string(u.begin(), u.end());
}

class WindowsDownload : public testing::Test {
protected:
    // The saved path, or the failure's text after "failed: ".
    std::string save(const std::string& name, const std::string& content) {
        std::optional<std::string> outcome;
        auto body = [&]() -> veltrin::Task<void> {
            try {
                auto saving = veltrin::app::internal::_saveWindowsDownload(
                    Json{{"type", "download"}, {"fileName", name}, {"encoding", "utf8"}, {"content", content}});
                std::string path = co_await saving;
                outcome = path;
            } catch (...) {
                outcome = "failed: " + veltrin::app::internal::describeDownloadFailure(std::current_exception());
            }
        };
        auto task = body();
        loop_.runUntil([&] { return outcome.has_value(); }, veltrin::Milliseconds(20000));
        return outcome.value_or("did not finish");
    }

    veltrin::HeadlessLoop loop_;
    veltrin::CurrentLoop current_{loop_};

    TemporaryProfile profile_{L"profile"};
};

TEST_F(WindowsDownload, WritesUnderTheProfilesDownloadsFolderWithBackslashes) {
    const std::string path = save("report.csv", "id;total\n1;9.50\n");
    EXPECT_EQ(path, utf8((profile_.downloads() / L"report.csv").wstring()));
    EXPECT_EQ(path.find('/'), std::string::npos) << path;
    EXPECT_EQ(readFile(profile_.downloads() / L"report.csv"), "id;total\n1;9.50\n");
}

TEST_F(WindowsDownload, KeepsNonAsciiNamesInTheFileSystem) {
    const std::string path = save(
        "Lieferschein \xc3\x9c"
        "bersicht.txt",
        "x");
    EXPECT_EQ(readFile(profile_.downloads() / L"Lieferschein \u00dcbersicht.txt"), "x") << path;
}

// A long name in a folder that is long already: the whole path is longer than MAX_PATH, which
// the system's file calls take only in their \\?\ form. (Wine takes the short form too, so
// here this shows that the long form works through every step; the form itself is the unit
// tests' part.)
TEST_F(WindowsDownload, APathLongerThanMaxPathIsSavedWhole) {
    const std::string name = std::string(240, 'n') + ".csv";
    const std::string path = save(name, "long");
    ASSERT_EQ(path.rfind("failed", 0), std::string::npos) << path;
    EXPECT_GT(fs::path(std::u8string(path.begin(), path.end())).wstring().size(), std::size_t{MAX_PATH});
    // The notice shows the path as the user knows it, without the prefix.
    EXPECT_EQ(path, utf8((profile_.downloads() / fs::path(name)).wstring()));
    EXPECT_EQ(readFile(fs::path(LR"(\\?\)" + (profile_.downloads() / fs::path(name)).wstring())), "long");
}

struct DeviceCase {
    const char* asked;
    const wchar_t* saved;
};

class DeviceNames : public WindowsDownload, public testing::WithParamInterface<DeviceCase> {};

TEST_P(DeviceNames, AreSavedAsOrdinaryFiles) {
    const std::string path = save(GetParam().asked, "device?");
    EXPECT_EQ(path, utf8((profile_.downloads() / GetParam().saved).wstring()));
    EXPECT_EQ(readFile(profile_.downloads() / GetParam().saved), "device?");
}

INSTANTIATE_TEST_SUITE_P(Windows, DeviceNames,
                         testing::Values(DeviceCase{"CON", L"_CON"}, DeviceCase{"nul.txt", L"_nul.txt"},
                                         DeviceCase{"com1.csv", L"_com1.csv"}, DeviceCase{"LPT9.log", L"_LPT9.log"},
                                         DeviceCase{"console.txt", L"console.txt"}, DeviceCase{"COM0", L"_COM0"},
                                         DeviceCase{"lpt\xC2\xB3.txt", L"_lpt\u00B3.txt"},
                                         // The system would drop these; the notice shows the real name.
                                         DeviceCase{"report.pdf. .", L"report.pdf"}, DeviceCase{"CON.", L"_CON"}));

TEST_F(WindowsDownload, ATakenNameGetsATimeStampAndTheFirstFileStays) {
    const std::string first = save("orders.csv", "first");
    const std::string second = save("orders.csv", "second");
    EXPECT_NE(first, second);
    EXPECT_EQ(readFile(profile_.downloads() / L"orders.csv"), "first");
    EXPECT_EQ(readFile(fs::path(fs::u8path(second))), "second");
    EXPECT_EQ(fs::path(fs::u8path(second)).parent_path(), profile_.downloads());
}

TEST_F(WindowsDownload, WithoutAProfileTheSaveFailsReadably) {
    ScopedEnvironment noProfile(L"USERPROFILE");
    noProfile.unset();
    EXPECT_EQ(save("a.txt", "x"), "failed: Windows user profile was not found.");
}

// Holds a file open without letting anyone delete or move it, as a virus scanner does for a
// moment after a file appears; lets go after `hold`.
class PassingLock {
public:
    PassingLock(const fs::path& path, std::chrono::milliseconds hold)
        : handle_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)),
          release_([this, hold] {
              // The sleep is the point: a lock held for a while, which the save must wait out.
              std::this_thread::sleep_for(hold);
              CloseHandle(handle_);
          }) {}
    ~PassingLock() { release_.join(); }
    bool held() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
    std::thread release_;
};

// A written temporary file in Downloads that is to become report.pdf, and that a test locks.
class LockedPart : public WindowsDownload {
protected:
    void SetUp() override {
        fs::create_directories(folder_);
        std::ofstream(temporary_, std::ios::binary) << "finished";
    }
    // Gives the file its name, as the receiver does once the whole download is written.
    std::string adopt() {
        return veltrin::app::internal::adoptFile(utf8(folder_.wstring()), utf8(temporary_.wstring()), names_);
    }

    const fs::path folder_ = profile_.downloads();
    const fs::path temporary_ = folder_ / L".veltrin-download-00000000000000aa.part";
    veltrin::app::internal::DownloadNameSequence names_{"report.pdf", false, [] { return std::int64_t{1}; },
                                                        veltrin::app::internal::NameRules::win32()};
};

TEST_F(LockedPart, AMomentarySharingViolationIsWaitedOut) {
    std::string path;
    {
        PassingLock lock(temporary_, std::chrono::milliseconds(250));
        ASSERT_TRUE(lock.held());
        // The move meets the lock first, and succeeds once it is gone.
        path = adopt();
    }
    EXPECT_EQ(path, utf8((folder_ / L"report.pdf").wstring()));
    EXPECT_EQ(readFile(folder_ / L"report.pdf"), "finished");
    EXPECT_FALSE(fs::exists(temporary_));
}

TEST_F(LockedPart, ALockThatStaysFailsReadably) {
    std::string failure;
    {
        PassingLock lock(temporary_, std::chrono::milliseconds(3000));
        ASSERT_TRUE(lock.held());
        try {
            adopt();
        } catch (const std::exception& error) {
            failure = error.what();
        }
    }
    EXPECT_NE(failure.find("Cannot save the downloaded file"), std::string::npos) << failure;
    EXPECT_FALSE(fs::exists(folder_ / L"report.pdf"));
}

TEST_F(WindowsDownload, ASavedFileIsMarkedAsComingFromTheInternet) {
    using namespace veltrin::app::internal;
    const fs::path probe = profile_.path() / L"probe.txt";
    std::ofstream(probe) << "x";
    // The mark is written on the temporary file and must follow it to its name. Where streams do
    // not follow a moved file (under Wine a stream is a file of its own, named with the colon),
    // there is nothing to check here.
    std::ofstream(fs::path(probe.wstring() + L":probe")) << "kept";
    const fs::path moved = profile_.path() / L"probe-moved.txt";
    MoveFileExW(probe.c_str(), moved.c_str(), 0);
    if (readFile(moved.wstring() + L":probe") != "kept")
        GTEST_SKIP() << "alternate data streams do not follow a moved file on this file system";

    std::optional<std::string> outcome;
    auto body = [&]() -> veltrin::Task<void> {
        auto saving =
            _saveWindowsDownload(Json{{"type", "download"}, {"fileName", "orders.csv"}, {"content", "a"}},
                                 FileOrigin{"https://erp.example.com/orders", "https://erp.example.com/orders"});
        std::string path = co_await saving;
        outcome = path;
    };
    auto task = body();
    loop_.runUntil([&] { return outcome.has_value(); }, veltrin::Milliseconds(20000));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(readFile(fs::path(fs::u8path(*outcome)).wstring() + L":Zone.Identifier"),
              "[ZoneTransfer]\r\nZoneId=3\r\nReferrerUrl=https://erp.example.com/orders\r\n"
              "HostUrl=https://erp.example.com/orders\r\n");
}

}  // namespace
