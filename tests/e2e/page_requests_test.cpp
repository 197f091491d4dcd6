// When a page asks for more than a page: its script dialogs answer the button clicked where it is
// drawn, unsaved work and a download still crossing are never dropped by closing the window
// unasked, and files the web view cannot show end in the Downloads folder.
#include <sstream>

#include "edition_fixture.h"

namespace e2e {
namespace {

using PageRequestTest = EditionTest;

// The blocks of tests/e2e/site/dialogs.html, from the content's top.
constexpr int kConfirmY = 70, kAlertY = 220, kPromptY = 370, kNotesY = 500;
// The middle of row n of tests/e2e/site/files.html.
constexpr int fileRow(int n) { return 80 * n + 35; }

bool pale(std::uint32_t rgb) { return (rgb >> 16 & 0xFF) >= 230 && (rgb >> 8 & 0xFF) >= 230 && (rgb & 0xFF) >= 230; }

// Where the engine drew a script dialog's buttons: the dialog sits in the middle of the page
// over the page's dimmed content, its buttons in its last row, below a line, sharing the row
// equally. Found on the screen as a user sees it; empty when no dialog shows.
struct DialogButtons {
    int y = -1;                 // the middle of the buttons' row
    int left = -1, right = -1;  // the dialog's edges
    bool found() const { return y >= 0; }
    int first() const { return left + (right - left) / 4; }  // Cancel, Stay
    int last() const { return right - (right - left) / 4; }  // OK, Leave
    int only() const { return (left + right) / 2; }
};

DialogButtons dialogButtons(const Geometry& g, const std::string& name) {
    auto shot = Screenshot::take(name);
    DialogButtons b;
    const int middle = g.x + g.width / 2, column = middle - 150;
    int bottom = -1;
    for (int y = g.y + g.height - 1; y > g.y + kContentTop && bottom < 0; --y)
        if (pale(shot.rgb(column, y))) bottom = y;
    if (bottom < 0) return b;
    int line = bottom;
    while (line > g.y + kContentTop && pale(shot.rgb(column, line))) --line;
    if (bottom - line < 20) return b;
    b.y = (line + bottom) / 2;
    // Out from the middle to the dialog's edges, over the thin lines between its buttons.
    auto edge = [&](int step) {
        int x = middle;
        for (;;) {
            int next = 0;
            for (int gap = 1; gap <= 4 && !next; ++gap)
                if (pale(shot.rgb(x + step * gap, b.y - 12))) next = x + step * gap;
            if (!next || next <= g.x || next >= g.x + g.width) return x;
            x = next;
        }
    };
    b.left = edge(-1);
    b.right = edge(1);
    // A dialog is narrower than the page, over the page's dimmed content: a pale row as wide as
    // the window is the page itself.
    if (b.left < g.x + 50 || b.right > g.x + g.width - 50) return {};
    return b;
}

DialogButtons waitForDialog(const Geometry& g, const std::string& name) {
    DialogButtons b;
    waitUntil([&] { return (b = dialogButtons(g, name)).found(); }, 10000ms, 200ms);
    return b;
}

TEST_F(PageRequestTest, ScriptDialogsAnswerTheButtonClickedWhereItIsDrawn) {
    Geometry g = startAt("/dialogs.html", "GET /beacon?loaded=dialogs");
    ASSERT_FALSE(HasFailure());
    auto& site = *site_;

    enum class Button { first, last, only };
    const struct {
        const char* name;
        int block;
        Button button;
        const char* answer;
    } cases[] = {
        {"confirm_cancel", kConfirmY, Button::first, "GET /beacon?confirm=false"},
        {"confirm_ok", kConfirmY, Button::last, "GET /beacon?confirm=true"},
        {"alert_close", kAlertY, Button::only, "GET /beacon?alert=closed"},
        {"prompt_ok", kPromptY, Button::last, "GET /beacon?prompt=Ana"},
        {"prompt_cancel", kPromptY, Button::first, "GET /beacon?prompt=null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clickInPage(g, c.block);
        DialogButtons b = waitForDialog(g, c.name);
        ASSERT_TRUE(b.found()) << "no dialog on the screen (screenshot " << c.name << ")";
        click(c.button == Button::first ? b.first() : c.button == Button::last ? b.last() : b.only(), b.y);
        EXPECT_TRUE(site.waitFor(c.answer, 1, 10000ms)) << "the page did not get the answer clicked";
        // The dialog is gone with its answer.
        EXPECT_TRUE(waitUntil([&] { return !dialogButtons(g, std::string(c.name) + "_after").found(); }, 5000ms));
    }
}

TEST_F(PageRequestTest, ClosingAsksAPageWithUnsavedWorkAndClosesOnlyWhenTheUserLeaves) {
    Geometry g = startAt("/dialogs.html", "GET /beacon?loaded=dialogs");
    ASSERT_FALSE(HasFailure());
    auto& site = *site_;
    clickInPage(g, kNotesY);
    run("xdotool type --delay 40 'call before noon'");

    closeWindow(window_);
    ASSERT_TRUE(site.waitFor("GET /beacon?beforeunload=asked", 1, 10000ms)) << "the page was not asked";
    DialogButtons b = waitForDialog(g, "leave_question");
    ASSERT_TRUE(b.found()) << "no question about leaving (screenshot leave_question)";
    click(b.first(), b.y);  // stay
    EXPECT_FALSE(app_->process().waitFor(3000ms)) << "the window closed although the user stayed";
    EXPECT_TRUE(waitUntil([&] { return !dialogButtons(g, "stayed").found(); }, 5000ms));

    closeWindow(window_);
    ASSERT_TRUE(site.waitFor("GET /beacon?beforeunload=asked", 2, 10000ms));
    b = waitForDialog(g, "leave_again");
    ASSERT_TRUE(b.found());
    click(b.last(), b.y);  // leave
    auto code = app_->process().waitFor(15000ms);
    ASSERT_TRUE(code) << "the window stayed after the user chose to leave";
    EXPECT_EQ(*code, 0);
}

TEST_F(PageRequestTest, ClosingWhileADownloadCrossesAsksFirst) {
    Geometry g = startAt("/files.html", "GET /beacon?loaded=files");
    ASSERT_FALSE(HasFailure());
    auto& site = *site_;
    // An export whose last byte comes only after a while.
    clickInPage(g, fileRow(7));
    ASSERT_TRUE(site.waitFor("GET /typed/slow-export.zip", 1, 10000ms)) << "the download did not start";
    // The application has taken the download once it gave it a place.
    ASSERT_TRUE(waitUntil(
        [&] {
            std::error_code none;
            for (auto& entry : std::filesystem::directory_iterator(work_ / "home/Downloads", none))
                if (entry.path().filename().string().starts_with(".")) return true;
            return false;
        },
        10000ms))
        << "the download never reached the application";

    closeWindow(window_);
    ASSERT_TRUE(waitForNotice("A download is still in progress. Close anyway?")) << testing::PrintToString(notices());
    EXPECT_TRUE(app_->process().running());
    ASSERT_NO_FATAL_FAILURE(pressFirstBarButton(g, "close_question"));  // Close
    auto code = app_->process().waitFor(15000ms);
    ASSERT_TRUE(code) << "Close anyway did not close the window";
    EXPECT_EQ(*code, 0);
    EXPECT_TRUE(waitForNotice("Download cancelled: slow-export.zip")) << testing::PrintToString(notices());
}

TEST_F(PageRequestTest, WhatTheWebViewCannotShowIsSavedAndNamedFromTheAddressThenTheType) {
    Geometry g = startAt("/files.html", "GET /beacon?loaded=files");
    ASSERT_FALSE(HasFailure());
    auto& site = *site_;
    const auto downloads = work_ / "home/Downloads";
    // (Content-Type, Content-Disposition) as tests/e2e/site/files.html links them -> the file.
    const struct {
        int row;
        const char* request;
        const char* file;
    } cases[] = {
        {0, "GET /typed/report.xlsx", "report.xlsx"},  // a spreadsheet, no disposition
        {1, "GET /typed/export?", "export.zip"},       // the type gives the extension
        {2, "GET /typed/?", "typed"},                  // octet-stream named by its address
        {3, "GET /typed/labels.bin", "labels.bin"},
        {4, "GET /typed/x?", "orders.csv"},  // the disposition's name wins
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        clickInPage(g, fileRow(c.row));
        ASSERT_TRUE(site.waitFor(c.request, 1, 10000ms)) << "the link was not followed";
        EXPECT_TRUE(waitUntil([&] { return std::filesystem::exists(downloads / c.file); }, 10000ms))
            << "no file; notices: " << testing::PrintToString(notices());
        EXPECT_TRUE(waitForNotice("Downloaded to ")) << testing::PrintToString(notices());
    }
    // What the web view can show, it shows: nothing is saved for it.
    const auto saved = std::distance(std::filesystem::directory_iterator(downloads), {});
    clickInPage(g, fileRow(5));
    ASSERT_TRUE(site.waitFor("GET /typed/notes.txt", 1, 10000ms));
    EXPECT_FALSE(
        waitUntil([&] { return std::distance(std::filesystem::directory_iterator(downloads), {}) > saved; }, 2000ms))
        << "a page the web view shows was saved as a file";
}

TEST_F(PageRequestTest, ThePdfViewersSaveKeepsTheShownPdf) {
    Geometry g = startAt("/delivery-note.pdf", "GET /delivery-note.pdf");
    ASSERT_FALSE(HasFailure());
    // The viewer's own save key, once the viewer has the keyboard.
    const auto downloads = work_ / "home/Downloads";
    bool saved = waitUntil(
        [&] {
            clickInPage(g, 400);
            run("xdotool key ctrl+s");
            std::error_code none;
            for (auto& entry : std::filesystem::directory_iterator(downloads, none))
                if (entry.path().extension() == ".pdf") return true;
            return false;
        },
        20000ms, 1500ms);
    EXPECT_TRUE(saved) << "the viewer's save kept no PDF; notices: " << testing::PrintToString(notices());
    for (const auto& notice : notices()) {
        EXPECT_EQ(notice.find("refused"), std::string::npos) << notice;
        EXPECT_EQ(notice.find("pdfjs"), std::string::npos) << "an internal address was shown: " << notice;
    }
}

}  // namespace
}  // namespace e2e
