// Downloads in the real executable: every way a page makes a file ends as the right bytes under
// the right name in the Downloads folder of the application's home, with a notice.
#include <sys/xattr.h>

#include <fstream>
#include <sstream>

#include "edition_fixture.h"

namespace e2e {
namespace {

// Blocks of tests/e2e/site/downloads.html, from the content's top (their middles).
constexpr int kBlobY = 40, kDataY = 140, kExplicitY = 240, kAttachmentY = 340, kDetachedY = 440;
constexpr int kDownloadsLinkY = 650;  // on the home page
constexpr int kEdgeLinkY = 640;       // on the downloads page
// Blocks of tests/e2e/site/downloads-edge.html.
constexpr int kRevokedY = 40, kReusedY = 140, kShadowY = 240, kLargeY = 440, kHugeY = 540, kHugeAwayY = 640;
constexpr int kEdgeGapY = 90;                   // the bare document between the first two blocks
constexpr std::uint32_t kNoticeBar = 0x2B3231;  // the scheme's inverse surface

// The bytes the test pages' variedBytes(length, seed) make, the same generator.
std::string variedBytes(std::size_t length, std::uint32_t seed) {
    std::string bytes(length, '\0');
    std::uint32_t x = seed;
    for (auto& b : bytes) {
        x = (x * 1103515245u + 12345u) & 0x7fffffffu;
        b = static_cast<char>(x >> 16);
    }
    return bytes;
}

std::string read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class DownloadTest : public EditionTest {
protected:
    // Starts everything and opens the downloads page.
    void openDownloadsPage() {
        g_ = startAtHome();
        ASSERT_FALSE(HasFailure());
        clickInPage(g_, kDownloadsLinkY);
        ASSERT_TRUE(site_->waitFor("GET /beacon?loaded=downloads", 1, 10000ms)) << "the downloads page did not load";
    }
    // Opens the page of the less common cases.
    void openEdgePage() {
        openDownloadsPage();
        if (HasFailure()) return;
        clickInPage(g_, kEdgeLinkY);
        ASSERT_TRUE(site_->waitFor("GET /beacon?loaded=edge", 1, 10000ms)) << "the edge-case page did not load";
    }
    std::filesystem::path downloads() const { return work_ / "home" / "Downloads"; }
    static std::string attribute(const std::filesystem::path& path, const char* name) {
        char value[1024];
        const ssize_t n = ::getxattr(path.c_str(), name, value, sizeof value);
        return n < 0 ? std::string() : std::string(value, static_cast<std::size_t>(n));
    }
    // Clicks a block and waits for a file with this name.
    bool clickFor(int y, const std::string& name, int copies = 1) {
        clickInPage(g_, y);
        return waitUntil([&] { return filesStartingWith(name) >= copies; }, 10000ms);
    }
    int filesStartingWith(const std::string& stem) const {
        int n = 0;
        std::error_code ec;
        for (auto& e : std::filesystem::directory_iterator(downloads(), ec))
            if (e.path().filename().string().rfind(stem, 0) == 0) ++n;
        return n;
    }
    // The folder once the temporary names are gone: a file gets its final name (a hard link) a
    // moment before its temporary name is removed, so a listing taken in between shows both.
    // One that stays is still reported.
    std::vector<std::string> settledNames() const {
        waitUntil(
            [&] {
                for (const std::string& name : names())
                    if (name.rfind(".veltrin-download-", 0) == 0) return false;
                return true;
            },
            5000ms);
        return names();
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        std::error_code ec;
        for (auto& e : std::filesystem::directory_iterator(downloads(), ec))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    Geometry g_;
};

TEST_F(DownloadTest, EveryKindOfDownloadLandsWithItsBytesAndANotice) {
    openDownloadsPage();
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(clickFor(kBlobY, "orders export.csv")) << "blob link";
    EXPECT_EQ(read(downloads() / "orders export.csv"), "order,customer\nSO-10421,Harbour Foods\n");
    // The notice shows at the bottom of the window, over the page.
    EXPECT_TRUE(waitUntil(
        [&] {
            auto shot = Screenshot::take("download-notice");
            return shot.count(g_.x, g_.y + g_.height - 40, g_.width, 30, kNoticeBar) > g_.width * 10;
        },
        5000ms))
        << "no notice at the window's bottom edge";

    ASSERT_TRUE(clickFor(kDataY, "note.txt")) << "data link";
    EXPECT_EQ(read(downloads() / "note.txt"), "Delivery note\nSO-10421\n");
    ASSERT_TRUE(clickFor(kExplicitY, "day summary.txt")) << "explicit call";
    EXPECT_EQ(read(downloads() / "day summary.txt"), "Delivered: 8 (\xC3\xA9t\xC3\xA9)");
    ASSERT_TRUE(clickFor(kAttachmentY, "loading-manifest.csv")) << "server attachment";
    EXPECT_EQ(read(downloads() / "loading-manifest.csv").rfind("order,customer,route,parcels,status\n", 0), 0u);
    ASSERT_TRUE(clickFor(kDetachedY, "detached.txt")) << "anchor clicked outside the document";
    EXPECT_EQ(read(downloads() / "detached.txt"), "detached bytes\n");

    // Nothing else: no temporary file left, nothing from the foreign frame.
    EXPECT_EQ(settledNames(), (std::vector<std::string>{"day summary.txt", "detached.txt", "loading-manifest.csv",
                                                        "note.txt", "orders export.csv"}));
}

TEST_F(DownloadTest, ASecondIdenticalDownloadGetsATimeStampedName) {
    openDownloadsPage();
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(clickFor(kBlobY, "orders export"));
    ASSERT_TRUE(clickFor(kBlobY, "orders export", 2));
    ASSERT_TRUE(clickFor(kAttachmentY, "loading-manifest"));
    ASSERT_TRUE(clickFor(kAttachmentY, "loading-manifest", 2));
    auto all = settledNames();
    ASSERT_EQ(all.size(), 4u) << testing::PrintToString(all);
    EXPECT_EQ(all[0], "loading-manifest.csv");
    EXPECT_EQ(all[1].rfind("loading-manifest_", 0), 0u);
    EXPECT_EQ(all[2], "orders export.csv");
    EXPECT_EQ(all[3].rfind("orders export_", 0), 0u);
    EXPECT_EQ(read(downloads() / all[3]), read(downloads() / all[2])) << "both copies hold the bytes";
}

TEST_F(DownloadTest, AFrameOfAnotherOriginWritesNothing) {
    openDownloadsPage();
    ASSERT_FALSE(HasFailure());
    // The foreign frame reports whether the bridge was there for it, then posts a download.
    ASSERT_TRUE(site_->waitFor("GET /beacon?opaqueFrame=", 1, 10000ms));
    EXPECT_EQ(site_->count("GET /beacon?opaqueFrame=function"), 1)
        << "the frame had the bridge, so what stops its file is the sender check";
    // The home page's own still work. The frame posted its file before it reported, so before
    // this click: once this file is there, the frame's was decided on too.
    ASSERT_TRUE(clickFor(kExplicitY, "day summary.txt"));
    EXPECT_EQ(filesStartingWith("foreign"), 0);
    EXPECT_EQ(names(), std::vector<std::string>{"day summary.txt"});
}

TEST_F(DownloadTest, AFrameOfAnotherOriginIsRefusedWithANotice) {
    openEdgePage();
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(waitForNotice("Download refused: " + siteAddress("localhost") + " is not a Veltrin Delivery page."))
        << testing::PrintToString(notices());
    EXPECT_EQ(filesStartingWith("from-foreign-frame"), 0);
    EXPECT_EQ(filesStartingWith("through-parent"), 0);
}

TEST_F(DownloadTest, ARevokedBlobEndsInAFailureNotice) {
    openEdgePage();
    ASSERT_FALSE(HasFailure());
    clickInPage(g_, kRevokedY);
    ASSERT_TRUE(waitForNotice("Download failed: gone.csv: The page could not read the file"))
        << testing::PrintToString(notices());
    EXPECT_EQ(filesStartingWith("gone"), 0);
}

TEST_F(DownloadTest, AReusedLinkSavesEachExportUnderItsOwnName) {
    openEdgePage();
    ASSERT_FALSE(HasFailure());
    clickInPage(g_, kReusedY);
    ASSERT_TRUE(
        waitUntil([&] { return filesStartingWith("first export") + filesStartingWith("second export") >= 2; }, 10000ms))
        << testing::PrintToString(names());
    EXPECT_EQ(read(downloads() / "first export.txt"), "first export\n");
    EXPECT_EQ(read(downloads() / "second export.txt"), "second export\n");
    // Saved from the page: the file carries the page's address as its origin.
    const std::string page = siteAddress() + "/downloads-edge.html";
    EXPECT_EQ(attribute(downloads() / "first export.txt", "user.xdg.origin.url"), page);
    EXPECT_EQ(attribute(downloads() / "first export.txt", "user.xdg.referrer.url"), page);
}

TEST_F(DownloadTest, ALinkInsideAShadowRootIsTakenByTheBridge) {
    openEdgePage();
    ASSERT_FALSE(HasFailure());
    clickInPage(g_, kShadowY);
    ASSERT_TRUE(waitUntil([&] { return filesStartingWith("shadow.txt") == 1; }, 10000ms))
        << testing::PrintToString(names());
    EXPECT_EQ(read(downloads() / "shadow.txt"), "from the shadow root\n");
    // The bridge took the click in the capture phase: the page's own listener never saw it. A
    // click on the plain page after it reaches that listener, which it would have reached first.
    click(g_.x + 640, g_.y + kContentTop + kEdgeGapY);
    ASSERT_TRUE(site_->waitFor("GET /beacon?pageclick=HTML", 1, 10000ms)) << "the page's listener saw no click";
    EXPECT_EQ(site_->count("GET /beacon?pageclick=shadow-host"), 0);
}

TEST_F(DownloadTest, LargeContentArrivesWholeWithEveryCharacter) {
    openEdgePage();
    ASSERT_FALSE(HasFailure());
    clickInPage(g_, kLargeY);
    ASSERT_TRUE(waitUntil([&] { return filesStartingWith("large") == 2; }, 20000ms)) << testing::PrintToString(names());
    const std::string bytes = variedBytes(std::size_t{300} * 1024, 12345);
    EXPECT_TRUE(read(downloads() / "large.bin") == bytes) << "large.bin differs from the page's bytes";
    const std::string text = std::string("A\0\xC3\xA9\xF0\x9F\x98\x80", 8) + std::string(100000, 'x');
    EXPECT_TRUE(read(downloads() / "large text.txt") == text) << "large text.txt differs from the page's text";
}

TEST_F(DownloadTest, ContentLongerThanOneMessageCrossesInPiecesAndArrivesWhole) {
    openEdgePage();
    ASSERT_FALSE(HasFailure());
    clickInPage(g_, kHugeY);
    ASSERT_TRUE(waitUntil([&] { return filesStartingWith("huge") == 2; }, 30000ms)) << testing::PrintToString(names());
    const std::string bytes = variedBytes(5 * 1024 * 1024 + 1, 777);
    EXPECT_TRUE(read(downloads() / "huge.bin") == bytes) << "huge.bin differs from the page's bytes";
    const std::string text =
        std::string(2 * 1024 * 1024 - 1, 'x') + "\xF0\x9F\x98\x80\xC3\xA9" + std::string(1000, 'y');
    EXPECT_TRUE(read(downloads() / "huge text.txt") == text) << "huge text.txt differs from the page's text";
    // Nothing but the two files: no temporary file of the pieces stays.
    EXPECT_EQ(settledNames(), (std::vector<std::string>{"huge text.txt", "huge.bin"}));
    EXPECT_TRUE(waitForNotice("Downloaded to " + (downloads() / "huge.bin").string()));
    const std::string page = siteAddress() + "/downloads-edge.html";
    EXPECT_EQ(attribute(downloads() / "huge.bin", "user.xdg.origin.url"), page);
    // The web view answered each piece once the application had taken it, and the next piece
    // waited for that answer.
    EXPECT_TRUE(site_->waitFor("GET /beacon?pieces=", 2, 10000ms));
    EXPECT_EQ(site_->count("GET /beacon?pieces=one-at-a-time"), 2);
}

// The page follows a link to a server's file while its own export crosses in pieces: the page
// stays, so both arrive whole.
TEST_F(DownloadTest, AnExportInPiecesSurvivesALinkThatEndsInADownload) {
    openEdgePage();
    ASSERT_FALSE(HasFailure());
    clickInPage(g_, kHugeAwayY);
    ASSERT_TRUE(site_->waitFor("GET /attachment/during-pieces.csv", 1, 20000ms)) << "the link was not followed";
    ASSERT_TRUE(waitUntil(
        [&] { return filesStartingWith("huge-away") == 1 && filesStartingWith("during-pieces") == 1; }, 30000ms))
        << testing::PrintToString(names());
    const std::string bytes = variedBytes(5 * 1024 * 1024 + 1, 4242);
    EXPECT_TRUE(read(downloads() / "huge-away.bin") == bytes) << "huge-away.bin differs from the page's bytes";
    EXPECT_EQ(settledNames(), (std::vector<std::string>{"during-pieces.csv", "huge-away.bin"}));
    for (const auto& notice : notices()) EXPECT_FALSE(notice.starts_with("Download failed")) << notice;
}

TEST_F(DownloadTest, AServerAttachmentCarriesItsAddressAndThePage) {
    openDownloadsPage();
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(clickFor(kAttachmentY, "loading-manifest.csv"));
    const std::string site = siteAddress();
    EXPECT_EQ(attribute(downloads() / "loading-manifest.csv", "user.xdg.origin.url"),
              site + "/attachment/loading-manifest.csv");
    EXPECT_EQ(attribute(downloads() / "loading-manifest.csv", "user.xdg.referrer.url"), site + "/downloads.html");
}

}  // namespace
}  // namespace e2e
