// Downloads in the real executable: every way a page makes a file ends as the right bytes under
// the right name in the Downloads folder of the application's home, with a notice.
#include <fstream>
#include <sstream>
#include <thread>

#include "edition_fixture.h"

namespace e2e {
namespace {

// Blocks of tests/e2e/site/downloads.html, from the content's top (their middles).
constexpr int kBlobY = 40, kDataY = 140, kExplicitY = 240, kAttachmentY = 340, kDetachedY = 440;
constexpr int kDownloadsLinkY = 650;            // on the home page
constexpr std::uint32_t kNoticeBar = 0x2B3231;  // the scheme's inverse surface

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
        click(g_.x + 640, g_.y + kContentTop + kDownloadsLinkY);
        ASSERT_TRUE(site_->waitFor("GET /beacon?loaded=downloads", 1, 10000ms)) << "the downloads page did not load";
    }
    std::filesystem::path downloads() const { return work_ / "home" / "Downloads"; }
    // Clicks a block and waits for a file with this name.
    bool clickFor(int y, const std::string& name, int copies = 1) {
        click(g_.x + 640, g_.y + kContentTop + y);
        return waitUntil([&] { return filesStartingWith(name) >= copies; }, 10000ms);
    }
    int filesStartingWith(const std::string& stem) const {
        int n = 0;
        std::error_code ec;
        for (auto& e : std::filesystem::directory_iterator(downloads(), ec))
            if (e.path().filename().string().rfind(stem, 0) == 0) ++n;
        return n;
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
    EXPECT_EQ(names(), (std::vector<std::string>{"day summary.txt", "detached.txt", "loading-manifest.csv", "note.txt",
                                                 "orders export.csv"}));
}

TEST_F(DownloadTest, ASecondIdenticalDownloadGetsATimeStampedName) {
    openDownloadsPage();
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(clickFor(kBlobY, "orders export"));
    ASSERT_TRUE(clickFor(kBlobY, "orders export", 2));
    ASSERT_TRUE(clickFor(kAttachmentY, "loading-manifest"));
    ASSERT_TRUE(clickFor(kAttachmentY, "loading-manifest", 2));
    auto all = names();
    ASSERT_EQ(all.size(), 4u);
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
    ASSERT_TRUE(site_->waitFor("GET /beacon?foreign=", 1, 10000ms));
    EXPECT_EQ(site_->count("GET /beacon?foreign=function"), 1)
        << "the frame had the bridge, so what stops its file is the sender check";
    ASSERT_TRUE(clickFor(kExplicitY, "day summary.txt"));  // the home page's own still work
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(filesStartingWith("foreign"), 0);
    EXPECT_EQ(names(), std::vector<std::string>{"day summary.txt"});
}

}  // namespace
}  // namespace e2e
