/*
 * Checks where downloads are saved and how paths to them are built, on Windows and on desktops
 * that follow the XDG folders. The pure functions are tested with plain strings, so the Windows
 * rules can run on another system too. The XDG tests write a real user-dirs.dirs under a temporary
 * root and pass the home and config folders as arguments instead of changing the environment. A
 * missing setting leads to Downloads in the home folder, a missing home or profile to a
 * FileSystemError.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "downloads_folder.h"
#include "file_system_error.h"
#include "test_environment.h"

namespace veltrin::app::internal {
namespace {

namespace fs = std::filesystem;

TEST(WindowsDownloadsFolder, IsTheProfileFolderJoinedWithBackslashes) {
    const std::string folder = windowsDownloadsFolder(std::string("C:\\Users\\Ana"));
    EXPECT_EQ(folder, "C:\\Users\\Ana\\Downloads");
    EXPECT_EQ(joinPath(folder, "report.pdf", '\\'), "C:\\Users\\Ana\\Downloads\\report.pdf");
}

TEST(WindowsDownloadsFolder, FailsWithoutAProfile) {
    // An unset profile and an empty one must fail alike; joining an empty one would give a path
    // without a user's folder.
    for (const std::optional<std::string>& profile : {std::optional<std::string>(), std::optional<std::string>("")}) {
        try {
            windowsDownloadsFolder(profile);
            // Without this line a call that returns normally would let the test pass.
            ADD_FAILURE() << "a folder without a profile";
        } catch (const FileSystemError& error) {
            EXPECT_STREQ(error.what(), "Windows user profile was not found.");
            EXPECT_EQ(error.message(), "Windows user profile was not found.");
            EXPECT_EQ(error.path(), "");
        }
    }
}

TEST(JoinPath, AddsOneSeparatorOnly) {
    EXPECT_EQ(joinPath("/home/ana/Downloads", "a.txt", '/'), "/home/ana/Downloads/a.txt");
    // The root already ends in the separator, so a second one would give "//a.txt".
    EXPECT_EQ(joinPath("/", "a.txt", '/'), "/a.txt");
}

struct UserDirsCase {
    const char* label;
    std::string text;
    // Empty when the text holds no usable setting, which leaves the choice of a fallback to the
    // caller.
    std::optional<std::string> expected;
};

// The value must stand in double quotes and be absolute or start with $HOME as a whole word, so
// $HOMEWORK/x is refused. The result has $HOME replaced, escaped quotes resolved and a trailing
// slash dropped: "$HOME/D/" gives /home/ana/D.
TEST(ParseXdgDownloadDir, ReadsTheTwoFormsTheFileAllows) {
    const std::string home = "/home/ana";
    const std::vector<UserDirsCase> cases = {
        {"relative to home", "XDG_DOWNLOAD_DIR=\"$HOME/Incoming\"\n", "/home/ana/Incoming"},
        {"absolute", "XDG_DOWNLOAD_DIR=\"/srv/downloads\"", "/srv/downloads"},
        {"among others, with comments",
         "# This file is written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
         "XDG_DOWNLOAD_DIR=\"$HOME/Herunterladen\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n",
         "/home/ana/Herunterladen"},
        {"blanks around", "  XDG_DOWNLOAD_DIR = \"$HOME/D\"  ", "/home/ana/D"},
        {"escaped quote", "XDG_DOWNLOAD_DIR=\"$HOME/My \\\"Files\\\"\"", "/home/ana/My \"Files\""},
        {"trailing slash", "XDG_DOWNLOAD_DIR=\"$HOME/D/\"", "/home/ana/D"},
        {"home itself", "XDG_DOWNLOAD_DIR=\"$HOME\"", "/home/ana"},
        {"last one wins", "XDG_DOWNLOAD_DIR=\"$HOME/First\"\nXDG_DOWNLOAD_DIR=\"$HOME/Second\"", "/home/ana/Second"},
        {"commented out", "# XDG_DOWNLOAD_DIR=\"$HOME/No\"", std::nullopt},
        {"relative path", "XDG_DOWNLOAD_DIR=\"Downloads\"", std::nullopt},
        {"another variable", "XDG_DOWNLOAD_DIR=\"$HOMEWORK/x\"", std::nullopt},
        {"unquoted", "XDG_DOWNLOAD_DIR=$HOME/D", std::nullopt},
        {"unterminated", "XDG_DOWNLOAD_DIR=\"$HOME/D", std::nullopt},
        {"longer key", "XDG_DOWNLOAD_DIRS=\"$HOME/D\"", std::nullopt},
        {"other keys only", "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseXdgDownloadDir(c.text, home), c.expected) << c.label;
    }
}

// A home directory of its own for each test, with the config files written on demand.
class XdgDownloadsFolder : public testing::Test {
protected:
    void SetUp() override { fs::create_directories(home_); }

    // SetUp makes only home_, so the tests rely on writeFile to make configFolder as well.
    static void writeUserDirs(const fs::path& configFolder, const std::string& text) {
        testkit::writeFile(configFolder / "user-dirs.dirs", text);
    }

    testkit::TemporaryDirectory root_{"veltrin-xdg"};
    // Must stay below root_: members are initialised in the order of their declaration, and this
    // one reads root_.path().
    std::string home_ = (root_.path() / "home").string();
};

// An empty XDG_CONFIG_HOME counts as unset, and a slash at the end of the home folder is not
// doubled.
TEST_F(XdgDownloadsFolder, FallsBackToDownloadsInHome) {
    EXPECT_EQ(xdgDownloadsFolder(home_, std::nullopt), home_ + "/Downloads");
    EXPECT_EQ(xdgDownloadsFolder(home_ + "/", std::string("")), home_ + "/Downloads");
}

TEST_F(XdgDownloadsFolder, ReadsTheUserDirsFileInTheConfigFolder) {
    writeUserDirs(fs::path(home_) / ".config", "XDG_DOWNLOAD_DIR=\"$HOME/Incoming\"\n");
    EXPECT_EQ(xdgDownloadsFolder(home_, std::nullopt), home_ + "/Incoming");
}

TEST_F(XdgDownloadsFolder, HonoursXdgConfigHome) {
    // Both files exist with different values, so the returned folder tells which of them was read.
    writeUserDirs(fs::path(home_) / ".config", "XDG_DOWNLOAD_DIR=\"$HOME/FromDefault\"\n");
    writeUserDirs(root_.path() / "config", "XDG_DOWNLOAD_DIR=\"$HOME/FromConfigHome\"\n");
    EXPECT_EQ(xdgDownloadsFolder(home_, (root_.path() / "config").string()), home_ + "/FromConfigHome");
    // A relative value is not a valid XDG_CONFIG_HOME and is passed over.
    EXPECT_EQ(xdgDownloadsFolder(home_, std::string("config")), home_ + "/FromDefault");
}

// The parser accepts "$HOME" and returns the home folder, so it is xdgDownloadsFolder that has to
// turn this result down, however many slashes follow it.
TEST_F(XdgDownloadsFolder, NeverSavesIntoTheHomeFolderItself) {
    for (const char* setting : {"$HOME", "$HOME/", "$HOME//"}) {
        writeUserDirs(fs::path(home_) / ".config", std::string("XDG_DOWNLOAD_DIR=\"") + setting + "\"\n");
        EXPECT_EQ(xdgDownloadsFolder(home_, std::nullopt), home_ + "/Downloads") << setting;
    }
    // The same folder spelled out, with a slash at the end of both the setting and the home
    // argument, must still be recognised as home.
    writeUserDirs(fs::path(home_) / ".config", "XDG_DOWNLOAD_DIR=\"" + home_ + "/\"\n");
    EXPECT_EQ(xdgDownloadsFolder(home_ + "/", std::nullopt), home_ + "/Downloads");
}

TEST_F(XdgDownloadsFolder, UsesHomeDownloadsWhenTheFileDoesNotSetIt) {
    writeUserDirs(fs::path(home_) / ".config", "XDG_MUSIC_DIR=\"$HOME/Music\"\n");
    EXPECT_EQ(xdgDownloadsFolder(home_, std::nullopt), home_ + "/Downloads");
}

// Has a suite name of its own because GoogleTest does not allow TEST and TEST_F to share one. A
// valid config folder is passed to show that it cannot stand in for the home directory.
TEST(XdgDownloadsFolderWithoutHome, FailsWithAReadableError) {
    for (const std::optional<std::string>& home : {std::optional<std::string>(), std::optional<std::string>("")}) {
        try {
            xdgDownloadsFolder(home, std::string("/etc/xdg"));
            ADD_FAILURE() << "a folder without a home directory";
        } catch (const FileSystemError& error) {
            EXPECT_NE(std::string(error.what()).find("home directory was not found"), std::string::npos)
                << error.what();
        }
    }
}

}  // namespace
}  // namespace veltrin::app::internal

namespace veltrin::app::internal {
namespace {

TEST(WindowsLongPath, OnlyAbsolutePathsFromMaxPathOnGetTheLongForm) {
    const std::string folder = "C:\\Users\\anna\\Downloads\\";
    // The folder has 24 characters, so 236 more make exactly 260, and the path below it has 259.
    const std::string atLimit = folder + std::string(260 - folder.size(), 'n');
    const std::string below = atLimit.substr(0, atLimit.size() - 1);
    const struct {
        std::string path, expected;
    } cases[] = {
        {below, below},
        {atLimit, "\\\\?\\" + atLimit},
        // Separators the long form would not translate.
        {"C:/Users/anna/Downloads/" + std::string(240, 'n'),
         "\\\\?\\C:\\Users\\anna\\Downloads\\" + std::string(240, 'n')},
        {"\\\\server\\share\\" + std::string(250, 'n'), "\\\\?\\UNC\\server\\share\\" + std::string(250, 'n')},
        {"\\\\?\\" + atLimit, "\\\\?\\" + atLimit},
        // Relative: nothing to anchor the long form to.
        {std::string(300, 'n'), std::string(300, 'n')},
    };
    for (const auto& c : cases) EXPECT_EQ(windowsLongPath(c.path), c.expected) << c.path.substr(0, 40);
    // Counted in UTF-16 units, as Windows counts: 130 two-byte characters are 130 units.
    std::string umlauts;
    for (int i = 0; i < 130; ++i) umlauts += "\xC3\xBC";
    // 24 + 130 = 154 units stay under the limit, although the string holds 24 + 260 = 284 bytes;
    // counting bytes would wrongly add the prefix.
    EXPECT_EQ(windowsLongPath(folder + umlauts), folder + umlauts);
}

}  // namespace
}  // namespace veltrin::app::internal
