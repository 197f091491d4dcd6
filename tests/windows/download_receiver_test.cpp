// The download receiver as the Windows edition builds it: the Downloads folder under
// %USERPROFILE% with backslash paths, device names made safe, files really written.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "download_receiver.h"
#include "engine/headless_loop.h"

namespace {

using veltrin::app::internal::Json;
namespace fs = std::filesystem;

std::string utf8(const std::wstring& wide) {
    const std::u8string u = fs::path(wide).u8string();
    return std::string(u.begin(), u.end());
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class WindowsDownload : public testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        profile_ = fs::path(temp) /
                   (L"profile-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter_));
        fs::remove_all(profile_);
        fs::create_directories(profile_);
        SetEnvironmentVariableW(L"USERPROFILE", profile_.c_str());
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(profile_, ignored);
    }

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

    fs::path profile_;
    static inline int counter_ = 0;
};

TEST_F(WindowsDownload, WritesUnderTheProfilesDownloadsFolderWithBackslashes) {
    const std::string path = save("report.csv", "id;total\n1;9.50\n");
    EXPECT_EQ(path, utf8((profile_ / L"Downloads" / L"report.csv").wstring()));
    EXPECT_EQ(path.find('/'), std::string::npos) << path;
    EXPECT_EQ(readFile(profile_ / L"Downloads" / L"report.csv"), "id;total\n1;9.50\n");
}

TEST_F(WindowsDownload, KeepsNonAsciiNamesInTheFileSystem) {
    const std::string path = save(
        "Lieferschein \xc3\x9c"
        "bersicht.txt",
        "x");
    EXPECT_EQ(readFile(profile_ / L"Downloads" / L"Lieferschein \u00dcbersicht.txt"), "x") << path;
}

struct DeviceCase {
    const char* asked;
    const wchar_t* saved;
};

class DeviceNames : public WindowsDownload, public testing::WithParamInterface<DeviceCase> {};

TEST_P(DeviceNames, AreSavedAsOrdinaryFiles) {
    const std::string path = save(GetParam().asked, "device?");
    EXPECT_EQ(path, utf8((profile_ / L"Downloads" / GetParam().saved).wstring()));
    EXPECT_EQ(readFile(profile_ / L"Downloads" / GetParam().saved), "device?");
}

INSTANTIATE_TEST_SUITE_P(Windows, DeviceNames,
                         testing::Values(DeviceCase{"CON", L"_CON"}, DeviceCase{"nul.txt", L"_nul.txt"},
                                         DeviceCase{"com1.csv", L"_com1.csv"}, DeviceCase{"LPT9.log", L"_LPT9.log"},
                                         DeviceCase{"console.txt", L"console.txt"}));

TEST_F(WindowsDownload, ATakenNameGetsATimeStampAndTheFirstFileStays) {
    const std::string first = save("orders.csv", "first");
    const std::string second = save("orders.csv", "second");
    EXPECT_NE(first, second);
    EXPECT_EQ(readFile(profile_ / L"Downloads" / L"orders.csv"), "first");
    EXPECT_EQ(readFile(fs::path(fs::u8path(second))), "second");
    EXPECT_EQ(fs::path(fs::u8path(second)).parent_path(), profile_ / L"Downloads");
}

TEST_F(WindowsDownload, WithoutAProfileTheSaveFailsReadably) {
    SetEnvironmentVariableW(L"USERPROFILE", nullptr);
    EXPECT_EQ(save("a.txt", "x"), "failed: Windows user profile was not found.");
}

}  // namespace
