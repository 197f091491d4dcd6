// Links to other programs in the real executable: the desktop's program for the scheme (here a
// stand-in that records what it was given) gets each address once, and the page stays as it was.
// Local files open nothing; a scheme no program has brings a notice; a PDF stays in the web view.
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "edition_fixture.h"

namespace e2e {
namespace {

// Blocks of tests/e2e/site/schemes.html, from the content's top (their middles).
constexpr int kMailLinkY = 30, kFormY = 100, kWindowOpenY = 170, kFrameY = 240, kBlankY = 310, kFileY = 380,
              kNothingY = 450, kPdfY = 520, kTypedY = 590, kReportY = 660;
constexpr int kSchemesLinkY = 735;              // on the home page
constexpr std::uint32_t kNoticeBar = 0x2B3231;  // the scheme's inverse surface

class ExternalLinkTest : public EditionTest {
protected:
    void SetUp() override {
        EditionTest::SetUp();
        // The desktop's registration of a program for mailto: and tel:, as a desktop
        // environment keeps it in the user's data and configuration folders.
        auto home = work_ / "home";
        std::filesystem::create_directories(home / ".local/share/applications");
        std::filesystem::create_directories(home / ".config");
        auto opener = work_ / "opener.sh";
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened().string() << "'\n";
        ::chmod(opener.c_str(), 0755);
        std::ofstream(home / ".local/share/applications/veltrin-test-opener.desktop")
            << "[Desktop Entry]\nType=Application\nName=Recording opener\nNoDisplay=true\n"
            << "Exec=" << opener.string() << " %u\n"
            << "MimeType=x-scheme-handler/mailto;x-scheme-handler/tel;\n";
        std::ofstream(home / ".config/mimeapps.list")
            << "[Default Applications]\nx-scheme-handler/mailto=veltrin-test-opener.desktop\n"
            << "x-scheme-handler/tel=veltrin-test-opener.desktop\n";
        // The user has said "always" for the site's mail and telephone links before: asking
        // the first time is the render tests' part.
        std::filesystem::create_directories(home / ".config/veltrin-delivery");
        std::ofstream(home / ".config/veltrin-delivery/settings.json")
            << R"({"programLinksAllowed": {")" << siteAddress() << R"(": ["mailto", "tel"]}})";
    }

    std::filesystem::path opened() const { return work_ / "opened.txt"; }
    std::vector<std::string> openedLines() const {
        std::vector<std::string> lines;
        std::ifstream in(opened());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    void openSchemesPage() {
        g_ = startAtHome();
        ASSERT_FALSE(HasFailure());
        clickInPage(g_, kSchemesLinkY);
        ASSERT_TRUE(site_->waitFor("GET /beacon?loaded=schemes", 1, 10000ms)) << "the page did not load";
        ASSERT_TRUE(site_->waitFor("GET /beacon?loaded=frame", 1, 10000ms)) << "its frame did not load";
    }
    bool noticeShown(const std::string& name) {
        auto shot = Screenshot::take(name);
        return shot.count(g_.x, g_.y + g_.height - 40, g_.width, 30, kNoticeBar) > g_.width * 10;
    }
    Geometry g_;
};

TEST_F(ExternalLinkTest, EveryWayOutHandsTheAddressOverOnceAndKeepsThePage) {
    openSchemesPage();
    ASSERT_FALSE(HasFailure());
    clickInPage(g_, kTypedY);
    ASSERT_TRUE(site_->waitFor("GET /beacon?focus=typed", 1, 10000ms)) << "the click did not focus the text field";
    run("xdotool type --delay 40 'parcel 42'");

    const std::vector<std::pair<int, std::string>> ways{
        {kMailLinkY, "mailto:dispatch@example.com?subject=SO-10424"},  // a link
        {kFormY, "mailto:forms@example.com?subject=SO-10425"},         // a form
        {kWindowOpenY, "tel:+441234567890"},                           // window.open
        {kFrameY, "tel:+449876543210"},                                // a frame navigating itself
        {kBlankY, "mailto:sales@example.com"},                         // a link for a new window
    };
    std::vector<std::string> expected;
    for (const auto& [y, address] : ways) {
        SCOPED_TRACE(address);
        clickInPage(g_, y);
        expected.push_back(address);
        EXPECT_TRUE(waitUntil([&] { return openedLines().size() >= expected.size(); }, 10000ms))
            << "the opener was not started";
    }
    // One more hand-over, made after all of them: a second hand-over of any of them would have
    // been started before it, so it shows up in the list by the time this one has.
    clickInPage(g_, kMailLinkY);
    expected.push_back(ways.front().second);
    EXPECT_TRUE(waitUntil([&] { return openedLines().size() >= expected.size(); }, 10000ms))
        << "the opener was not started again";
    EXPECT_EQ(openedLines(), expected);

    clickInPage(g_, kReportY);
    EXPECT_TRUE(site_->waitFor("GET /beacon?report=parcel%2042&frame=frame-page&at=%2Fschemes.html", 1, 10000ms))
        << "the page, its typed text or its frame did not survive";
    EXPECT_EQ(site_->count("GET /beacon?loaded=schemes"), 1) << "the page was loaded again";
    EXPECT_EQ(site_->count("GET /beacon?open=none"), 1) << "window.open returned a window";
    // The home page's frame of another origin has its download refused with a notice; nothing
    // else may have been said.
    std::vector<std::string> said;
    std::ifstream log(work_ / "notices.log");
    for (std::string line; std::getline(log, line);)
        if (!line.starts_with("Download refused:")) said.push_back(line);
    EXPECT_TRUE(said.empty()) << "a notice came although every program started: " << said.front();
}

// An advert of another origin inside a page of ours tries, without any click, to start the mail
// program and then to save a file of its own server: neither happens, and both are said.
TEST_F(ExternalLinkTest, AFrameOfAnotherOriginStartsNoProgramAndSavesNoFile) {
    startSite();
    ASSERT_TRUE(startApp({}, "/advert.html").findWindow(kStartLimit)) << "the window never appeared";
    ASSERT_TRUE(site_->waitFor("GET /beacon?advert=loaded", 1, 20000ms)) << "the advert did not load";
    ASSERT_TRUE(site_->waitFor("GET /attachment/advert-offer.csv", 1, 10000ms))
        << "the advert's file was not asked for";
    EXPECT_TRUE(waitForNotice("A page tried to open a mailto: link without a click.")) << "no notice for the link";
    EXPECT_TRUE(waitForNotice("Download refused: " + siteAddress("localhost") + " is not a Veltrin Delivery page."))
        << "no notice for the file";
    EXPECT_TRUE(openedLines().empty()) << "handed over: " << openedLines().front();
    std::vector<std::string> saved;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(work_ / "home/Downloads", error))
        saved.push_back(entry.path().filename().string());
    EXPECT_TRUE(saved.empty()) << "saved: " << saved.front();
}

TEST_F(ExternalLinkTest, LocalFilesAndSchemesWithoutAProgramOpenNothingAndSayWhy) {
    openSchemesPage();
    ASSERT_FALSE(HasFailure());
    clickInPage(g_, kFileY);
    EXPECT_TRUE(waitUntil([&] { return noticeShown("file-notice"); }, 5000ms)) << "no notice for the local file";
    // Each notice goes before the next one comes.
    ASSERT_TRUE(waitUntil([&] { return !noticeShown("file-notice-gone"); }, 8000ms));

    clickInPage(g_, kNothingY);
    EXPECT_TRUE(waitUntil([&] { return noticeShown("no-program-notice"); }, 5000ms))
        << "no notice for a scheme no program has";
    ASSERT_TRUE(waitUntil([&] { return !noticeShown("no-program-notice-gone"); }, 8000ms));

    EXPECT_TRUE(openedLines().empty()) << "something was opened: " << openedLines().front();
    clickInPage(g_, kReportY);
    EXPECT_TRUE(site_->waitFor("GET /beacon?report=&frame=frame-page&at=%2Fschemes.html", 1, 10000ms))
        << "the page did not stay";
    EXPECT_EQ(site_->count("GET /beacon?loaded=schemes"), 1);

    // A PDF: the web view's own viewer comes up through addresses of its own, and nothing may
    // be handed over or refused on the way. It has come up once the page no longer loads.
    const auto noticesBefore = notices();
    clickInPage(g_, kPdfY);
    ASSERT_TRUE(site_->waitFor("GET /delivery-note.pdf", 1, 10000ms)) << "the PDF was not asked for";
    Screenshot shot;
    EXPECT_TRUE(waitUntil(
        [&] {
            shot = Screenshot::take("pdf-shown");
            return shot.count(g_.x, g_.y + kContentTop, g_.width, 4, kProgressIndicator) == 0;
        },
        30000ms, 500ms))
        << "the PDF never finished loading: " << shot.path();
    // Back to the page with the toolbar: the window takes that click after whatever the viewer's
    // addresses made it do, and the page's report of being shown again comes after that.
    click(g_.x + kBackX, g_.y + kToolbarMiddle);
    ASSERT_TRUE(site_->waitFor("GET /beacon?shown=schemes", 2, 10000ms)) << "Back did not return to the page";
    EXPECT_TRUE(openedLines().empty()) << "handed over: " << openedLines().front();
    EXPECT_EQ(notices(), noticesBefore) << "a notice came for the PDF";
}

}  // namespace
}  // namespace e2e
