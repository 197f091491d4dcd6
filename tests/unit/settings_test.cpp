// The settings file: what a text gives, where it lives, and how it is read and replaced.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "settings.h"

using namespace veltrin;
using namespace veltrin::app::internal;

namespace {

// A usable number is taken, an absent one gives 1.0 quietly, and anything unusable gives 1.0 with
// a problem. The zoom alone cannot tell an empty object from a broken text, so each row states
// both.
TEST(SettingsText, GivesTheZoomOrTheDefaultsWithTheReason) {
    struct Case {
        const char* text;
        double zoom;
        bool problem;
    };
    // Being out of range is treated in two ways: 7 is only too large and is brought down to 3.0
    // with no problem, while -1 is refused outright and gives 1.0, not the lowest step.
    const Case cases[] = {
        {R"({"zoomFactor": 1.25})", 1.25, false},
        {R"({})", 1.0, false},
        {R"({"zoomFactor": 7})", 3.0, false},  // brought into the steps' range
        {R"({"zoomFactor": "big"})", 1.0, true},
        {R"({"zoomFactor": -1})", 1.0, true},
        {R"({"zoomFactor": null})", 1.0, true},
        {R"({"zoomFactor": 1.25)", 1.0, true},  // cut short
        {R"([1.25])", 1.0, true},
        {"", 1.0, true},
        {"\x89PNG\r\n", 1.0, true},
    };
    for (const auto& c : cases) {
        // Bad text has to come back as a problem, not as an exception: a throw here would end the
        // test before the later rows were tried.
        ParsedSettings parsed = parseSettings(c.text);
        EXPECT_DOUBLE_EQ(parsed.settings.zoomFactor, c.zoom) << c.text;
        EXPECT_EQ(parsed.problem.has_value(), c.problem) << c.text;
    }
}

TEST(SettingsText, AZoomTheUserNeverChoseIsNotWritten) {
    // So that the default zoom (the administrator's, where one is set) keeps applying.
    Settings settings;
    // Gives the settings something worth writing while zoomFactor holds its default and zoomChosen
    // is still false.
    settings.permissionAnswers["https://erp.example.com"][webview::PermissionKind::camera] = true;
    EXPECT_FALSE(Json::parse(serializeSettings(settings)).contains("zoomFactor"));
    settings.zoomChosen = true;
    // The value is still the default 1.0, so it is the zoomChosen flag that decides about writing,
    // not a comparison with the default.
    EXPECT_EQ(Json::parse(serializeSettings(settings)).at("zoomFactor"), 1.0);
}

TEST(SettingsText, KeepsWhatItDoesNotKnowAcrossAWrite) {
    // zoomChosen is not set by hand here, yet 1.5 must be written below: reading a text that holds
    // a zoomFactor has to count as a choice.
    ParsedSettings parsed = parseSettings(R"({"zoomFactor": 0.9, "later": {"a": [1, 2]}})");
    parsed.settings.zoomFactor = 1.5;
    Json written = Json::parse(serializeSettings(parsed.settings));
    EXPECT_EQ(written, Json::parse(R"({"zoomFactor": 1.5, "later": {"a": [1, 2]}})"));
}

TEST(SettingsText, KeepsPermissionAnswersByOriginAndKind) {
    using webview::PermissionKind;
    const std::string origin = "https://erp.example.com";
    struct Case {
        const char* text;
        // Empty means there is no usable answer, which differs from false, a stored "block".
        std::optional<bool> notifications, camera;
        bool problem;
    };
    // A bad entry costs only itself. In the second row the camera's true is not one of the two
    // words, so it is dropped and reported while the notifications answer stays; in the third the
    // unknown kind goes and the camera's "block" stays.
    const Case cases[] = {
        {R"({"permissions": {"https://erp.example.com": {"notifications": "allow", "camera": "block"}}})", true, false,
         false},
        {R"({"permissions": {"https://erp.example.com": {"notifications": "allow", "camera": true}}})", true,
         std::nullopt, true},
        {R"({"permissions": {"https://erp.example.com": {"teleport": "allow", "camera": "block"}}})", std::nullopt,
         false, true},
        {R"({"permissions": {"https://erp.example.com": "allow"}})", std::nullopt, std::nullopt, true},
        {R"({"permissions": ["https://erp.example.com"]})", std::nullopt, std::nullopt, true},
    };
    for (const auto& c : cases) {
        ParsedSettings parsed = parseSettings(c.text);
        EXPECT_EQ(parsed.settings.permissionAnswer(origin, PermissionKind::notifications), c.notifications) << c.text;
        EXPECT_EQ(parsed.settings.permissionAnswer(origin, PermissionKind::camera), c.camera) << c.text;
        EXPECT_EQ(parsed.problem.has_value(), c.problem) << c.text;
    }
    // What was read is written back the same way.
    ParsedSettings parsed = parseSettings(cases[0].text);
    EXPECT_EQ(Json::parse(serializeSettings(parsed.settings))["permissions"],
              Json::parse(R"({"https://erp.example.com": {"notifications": "allow", "camera": "block"}})"));
}

TEST(SettingsFolder, FollowsEachPlatformsRules) {
    using Opt = std::optional<std::string>;
    // The folders come in as arguments, not from the environment, so both platforms' rules can be
    // checked on either one.
    EXPECT_EQ(xdgSettingsFolder(Opt("/home/ann"), Opt("/cfg")), Opt("/cfg/veltrin-delivery"));
    EXPECT_EQ(xdgSettingsFolder(Opt("/home/ann"), Opt("/cfg/")), Opt("/cfg/veltrin-delivery"));
    EXPECT_EQ(xdgSettingsFolder(Opt("/home/ann"), std::nullopt), Opt("/home/ann/.config/veltrin-delivery"));
    // An empty value counts as unset; taken literally it would put the folder at the root.
    EXPECT_EQ(xdgSettingsFolder(Opt("/home/ann"), Opt("")), Opt("/home/ann/.config/veltrin-delivery"));
    // A relative XDG_CONFIG_HOME is to be ignored.
    EXPECT_EQ(xdgSettingsFolder(Opt("/home/ann"), Opt("cfg")), Opt("/home/ann/.config/veltrin-delivery"));
    // With nothing to build on there is no folder at all, rather than a path relative to wherever
    // the program was started.
    EXPECT_EQ(xdgSettingsFolder(std::nullopt, std::nullopt), std::nullopt);

    EXPECT_EQ(windowsSettingsFolder(Opt("C:\\Users\\Ann\\AppData\\Roaming"), Opt("C:\\Users\\Ann")),
              Opt("C:\\Users\\Ann\\AppData\\Roaming\\Veltrin Delivery"));
    // Without the first folder the same place is worked out from the second by adding
    // AppData\Roaming.
    EXPECT_EQ(windowsSettingsFolder(std::nullopt, Opt("C:\\Users\\Ann")),
              Opt("C:\\Users\\Ann\\AppData\\Roaming\\Veltrin Delivery"));
    EXPECT_EQ(windowsSettingsFolder(std::nullopt, std::nullopt), std::nullopt);
}

class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side apart. Tests within one
        // process share the name, so the folder is removed both before and after each of them.
        folder_ = std::filesystem::temp_directory_path() / ("veltrin-settings-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder_);
        // Neither folder above the file exists yet, so a save has to create two levels.
        path_ = folder_ / "deeper" / "settings.json";
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    // The stream is a temporary, so the file is closed, and its text readable by others, once the
    // statement ends.
    void write(const std::string& text) {
        std::filesystem::create_directories(path_.parent_path());
        std::ofstream(path_, std::ios::binary) << text;
    }
    // Binary here as in write(), so the text compares byte for byte. A file that cannot be opened
    // reads as an empty string.
    std::string read() const {
        std::ifstream in(path_, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::vector<std::string> filesInFolder() const {
        std::vector<std::string> names;
        for (auto& entry : std::filesystem::directory_iterator(path_.parent_path()))
            names.push_back(entry.path().filename().string());
        return names;
    }
    std::filesystem::path folder_, path_;
};

TEST_F(SettingsFile, NoFileGivesTheDefaultsQuietly) {
    ::testing::internal::CaptureStderr();
    Settings settings = loadSettings(path_.string());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_DOUBLE_EQ(settings.zoomFactor, 1.0);
}

TEST_F(SettingsFile, ADamagedFileIsIgnoredWithAMessageAndLeftAsItWas) {
    // The zoom before the damage is readable, but the whole text is refused: 1.0 is expected
    // below, not 1.5.
    write("{\"zoomFactor\": 1.5,,,");
    ::testing::internal::CaptureStderr();
    Settings settings = loadSettings(path_.string());
    std::string message = ::testing::internal::GetCapturedStderr();
    EXPECT_DOUBLE_EQ(settings.zoomFactor, 1.0);
    EXPECT_NE(message.find(path_.string()), std::string::npos) << message;
    EXPECT_NE(message.find("not valid JSON"), std::string::npos) << message;
    EXPECT_EQ(read(), "{\"zoomFactor\": 1.5,,,");
}

TEST_F(SettingsFile, AFolderInPlaceOfTheFileIsIgnoredWithAMessage) {
    // This makes settings.json itself a folder: something is there but cannot be read, which must
    // not pass for the quiet case of no file.
    std::filesystem::create_directories(path_);
    ::testing::internal::CaptureStderr();
    Settings settings = loadSettings(path_.string());
    std::string message = ::testing::internal::GetCapturedStderr();
    EXPECT_DOUBLE_EQ(settings.zoomFactor, 1.0);
    EXPECT_NE(message.find(path_.string()), std::string::npos) << message;
}

TEST_F(SettingsFile, SavingMakesTheFolderReplacesTheFileAndLeavesNoTemporaryFile) {
    Settings settings;
    settings.zoomFactor = 1.75;
    // Without this the zoom would be left out of the file and the load below would give 1.0.
    settings.zoomChosen = true;
    saveSettings(path_.string(), settings);
    EXPECT_DOUBLE_EQ(loadSettings(path_.string()).zoomFactor, 1.75);

    write("{\"zoomFactor\": 0.5, \"other\": true}");
    settings = loadSettings(path_.string());
    // zoomChosen need not be set again, since the file just loaded held a zoom.
    settings.zoomFactor = 2.5;
    saveSettings(path_.string(), settings);
    EXPECT_EQ(Json::parse(read()), Json::parse(R"({"zoomFactor": 2.5, "other": true})"));
    EXPECT_EQ(filesInFolder(), std::vector<std::string>{"settings.json"});
}

TEST_F(SettingsFile, AFailedSaveLeavesWhatWasThereAndNoTemporaryFile) {
    // A folder where the file should be cannot be replaced, not even by root.
    std::filesystem::create_directories(path_);
    // The content shows whether a failing save cleared the folder away before it found that it
    // could not replace it.
    std::ofstream(path_ / "keep") << "kept";
    Settings settings;
    settings.zoomFactor = 2.0;
    settings.zoomChosen = true;
    try {
        saveSettings(path_.string(), settings);
        ADD_FAILURE() << "the save did not fail";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find(path_.string()), std::string::npos) << e.what();
    }
    EXPECT_TRUE(std::filesystem::exists(path_ / "keep"));
    // The listing covers the parent folder and does not descend, so settings.json here is the
    // folder itself and a leftover temporary file would be a second name.
    EXPECT_EQ(filesInFolder(), std::vector<std::string>{"settings.json"});
}

}  // namespace
