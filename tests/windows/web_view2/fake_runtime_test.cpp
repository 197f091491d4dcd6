// The product under Wine with the SDK's real loader and the fake runtime it finds through
// WEBVIEW2_BROWSER_EXECUTABLE_FOLDER, whose page area is a child window painted in one known
// colour. A test drives the fake runtime's events (fake_runtime_client.h), reads what the
// product asked of it from the fake's log and looks at the window.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "app_process.h"
#include "fake_runtime_client.h"
#include "product_colours.h"
#include "screen_capture.h"
#include "windows_test_environment.h"

namespace {

namespace fs = std::filesystem;
using veltrin::testkit::environmentVariable;
using veltrin::testkit::readFile;
using veltrin::testkit::ScopedEnvironment;
using veltrin::testkit::SystemDpi;
using veltrin::testkit::TemporaryProfile;

// The fake runtime's page.
constexpr std::uint32_t kPagePurple = 0x7B1FA2;
const wchar_t* const kHome = L"https://erp.veltrin-delivery.com/";

// The files a user sees in a folder. Under Wine an alternate data stream written to a file
// (the downloaded-file mark) is a file of its own named "<file>:<stream>", which stays behind
// when the file is renamed; no Windows file name holds a colon, so those are left out.
std::set<std::string> visibleFiles(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.find(':') == std::string::npos) names.insert(name);
    }
    return names;
}

// A fresh profile (Downloads, local application data), the fake runtime's log and the
// product's notice log, exported to the product started by the test.
class WithFakeRuntime : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(downloads());
        fs::create_directories(profile_.path() / L"Local");
    }

    fs::path downloads() const { return profile_.downloads(); }
    // A notice shows at the bottom of the window, above the page.
    bool noticeShowing() {
        shot_ = capture(hwnd_);
        return find(shot_, kNoticeGrey, {0, shot_.height / 2, shot_.width, shot_.height}).count > 2000;
    }
    bool waitForNotice() {
        return waitUntil([&] { return noticeShowing(); });
    }

    // Starts the product and waits until its window shows the fake page; the page's area then.
    Found startAndWaitForPage() {
        app_ = std::make_unique<AppProcess>(testBundle(L"product"), L"");
        if (!app_->started()) return {};
        return waitForPage();
    }
    // Starts the product at the fake page and has the fake runtime finish loading it.
    void startAtLoadedPage() {
        ASSERT_GT(startAndWaitForPage().count, 0) << log_.text();
        ASSERT_TRUE(send(L"navigation-completed"));
    }
    Found waitForPage() {
        Found area;
        waitUntil([&] {
            hwnd_ = app_->shownWindow();
            if (!hwnd_) return false;
            shot_ = capture(hwnd_);
            area = find(shot_, kPagePurple, {0, 0, shot_.width, shot_.height});
            return area.count > shot_.width * 100;
        });
        return area;
    }
    bool send(const std::wstring& command) { return sendToFakeRuntime(hwnd_, command); }
    // Waits until the fake's state line holds `part`.
    bool waitForState(const std::string& part) {
        // The line ends in a line break here, so a part may end in one to match a whole value.
        return waitUntil([&] { return (log_.state(hwnd_) + "\n").find(part) != std::string::npos; });
    }
    // The error view in place of the page: its red heading icon and its Retry button, no page.
    Found waitForErrorView() {
        const RECT body{0, 80, shot_.width, shot_.height};
        Found retry;
        waitUntil([&] {
            shot_ = capture(hwnd_);
            retry = find(shot_, kButtonTeal, body);
            return find(shot_, kErrorRed, body).count > 50 && retry.count > 500 &&
                   find(shot_, kPagePurple, body).count == 0;
        });
        return retry;
    }
    void click(POINT at) {
        ASSERT_TRUE(clickView(hwnd_, at));
        // The pointer leaves, so no hover colour stays on what was clicked.
        PostMessageW(GetWindow(hwnd_, GW_CHILD), WM_MOUSEMOVE, 0, MAKELPARAM(2, shot_.height - 2));
    }

    TemporaryProfile profile_{L"wv2-app"};
    FakeRuntimeLog log_{profile_.path() / L"fake-runtime.log"};
    FakeRuntimeEnvironment runtime_{log_.path()};
    ScopedEnvironment local_{L"LOCALAPPDATA", (profile_.path() / L"Local").wstring()};
    // The settings (the zoom level) of this run only.
    ScopedEnvironment roaming_{L"APPDATA", (profile_.path() / L"Roaming").wstring()};
    // Ends before the environment it was started in is put back.
    std::unique_ptr<AppProcess> app_;
    HWND hwnd_ = nullptr;
    Capture shot_;
};

class PageArea : public WithFakeRuntime, public testing::WithParamInterface<DWORD> {};

TEST_P(PageArea, FillsTheWindowBelowTheToolbarAndFollowsItsSize) {
    const double scale = GetParam() / 96.0;
    SystemDpi dpi(GetParam());
    Found area = startAndWaitForPage();
    ASSERT_GT(area.count, 0) << "the fake runtime's page never showed; log:\n" << log_.text();
    saveBitmap(shot_, (environmentVariable(L"VELTRIN_SCREENSHOT_DIR") + L"\\page-area-" + std::to_wstring(GetParam()) +
                       L".bmp")
                          .c_str());

    // While the first page loads, the progress bar lies between toolbar and page.
    EXPECT_EQ(area.box.left, 0);
    EXPECT_EQ(area.box.right, shot_.width);
    EXPECT_EQ(area.box.bottom, shot_.height);
    EXPECT_EQ(area.count, (area.box.right - area.box.left) * (area.box.bottom - area.box.top));
    EXPECT_TRUE(closeTo(shot_.at(shot_.width / 2, static_cast<int>(20 * scale)), kToolbarTeal));
    const LONG loadingTop = area.box.top;
    EXPECT_TRUE(
        closeTo(shot_.at(shot_.width / 4, loadingTop - 2), kProgressTeal) ||
        find(shot_, kProgressTeal, {0, loadingTop - static_cast<LONG>(5 * scale), shot_.width, loadingTop}).count > 0);
    // The controller was told the same size, in physical pixels, within its parent.
    EXPECT_NE(log_.state(hwnd_).find(" visible=1 bounds=0,0," + std::to_string(shot_.width) + "," +
                                     std::to_string(shot_.height - loadingTop) + " "),
              std::string::npos)
        << log_.text();

    // The page finished: the bar goes and the page moves up into its place.
    ASSERT_TRUE(send(L"navigation-completed"));
    ASSERT_TRUE(waitUntil([&] {
        shot_ = capture(hwnd_);
        area = find(shot_, kPagePurple, {0, 0, shot_.width, shot_.height});
        return area.box.top < loadingTop;
    }));
    EXPECT_NEAR(loadingTop - area.box.top, 4 * scale, 1);
    // Loading again brings it back.
    ASSERT_TRUE(send(std::wstring(L"navigation-starting ") + kHome + L"orders"));
    ASSERT_TRUE(waitUntil([&] {
        return find(capture(hwnd_), kPagePurple, {0, 0, shot_.width, shot_.height}).box.top == loadingTop;
    }));
    ASSERT_TRUE(send(L"navigation-completed"));

    // The window grows; the page area grows with it.
    RECT before = windowRect(hwnd_);
    SetWindowPos(hwnd_, nullptr, 0, 0, before.right - before.left + 200, before.bottom - before.top + 100,
                 SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_TRUE(waitUntil([&] {
        shot_ = capture(hwnd_);
        area = find(shot_, kPagePurple, {0, 0, shot_.width, shot_.height});
        return area.box.right == shot_.width && area.box.bottom == shot_.height && shot_.width > 0 &&
               area.count == (area.box.right - area.box.left) * (area.box.bottom - area.box.top);
    })) << "page "
        << area.box.right << "x" << area.box.bottom << " in " << shot_.width << "x" << shot_.height;
    saveBitmap(shot_, (environmentVariable(L"VELTRIN_SCREENSHOT_DIR") + L"\\page-area-" + std::to_wstring(GetParam()) +
                       L"-resized.bmp")
                          .c_str());
    EXPECT_EQ(app_->close(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Wine, PageArea, testing::Values(96u, 144u),
                         [](const auto& info) { return std::to_string(info.param); });

TEST_F(WithFakeRuntime, TheHomePageGetsTheBridgeAndOnlyItsOriginSavesFiles) {
    ASSERT_NO_FATAL_FAILURE(startAtLoadedPage());
    const std::string recorded = log_.text();
    EXPECT_NE(recorded.find("environment "), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("navigate https://erp.veltrin-delivery.com/\n"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("script "), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("window.chrome.webview.postMessage"), std::string::npos);
    // The script is in place before the home page is asked for.
    EXPECT_LT(recorded.find("script "), recorded.find("navigate "));

    // Another site's page asks first; then the home page. Messages are handled in order, so
    // once the second file is there the first would be too.
    ASSERT_TRUE(send(
        LR"(message https://evil.example/ {"type":"download","fileName":"evil.csv","encoding":"utf8","content":"x"})"));
    ASSERT_TRUE(send(
        std::wstring(L"message ") + kHome +
        LR"(orders {"type":"download","fileName":"orders.csv","encoding":"utf8","content":"id;total\n1;9.50\n"})"));
    ASSERT_TRUE(waitUntil([&] { return fs::exists(downloads() / L"orders.csv"); })) << log_.text();
    EXPECT_EQ(readFile(downloads() / L"orders.csv"), "id;total\n1;9.50\n");
    EXPECT_EQ(visibleFiles(downloads()), (std::set<std::string>{"orders.csv"}));
    EXPECT_TRUE(waitForNotice());

    // Pop-ups open nothing.
    const std::size_t windows = log_.count("\ncontroller");
    ASSERT_TRUE(send(L"new-window https://erp.veltrin-delivery.com/popup"));
    EXPECT_NE(log_.text().find("new-window handled=1"), std::string::npos);
    EXPECT_EQ(log_.count("\ncontroller"), windows);
    EXPECT_EQ(app_->close(), 0u);
}

TEST_F(WithFakeRuntime, TheWebViewsOwnDownloadsFollowTheSameRules) {
    ASSERT_NO_FATAL_FAILURE(startAtLoadedPage());

    // From the home page: written first to a hidden temporary file in Downloads, the browser's
    // own download UI hidden, then given its suggested name.
    ASSERT_TRUE(send(L"download https://erp.veltrin-delivery.com/files/9 C:\\Any\\invoice.pdf %PDF-1.4 fake"));
    ASSERT_TRUE(waitUntil([&] { return fs::exists(downloads() / L"invoice.pdf"); })) << log_.text();
    EXPECT_EQ(readFile(downloads() / L"invoice.pdf"), "%PDF-1.4 fake");
    const std::string temporary = "download handled=1 cancel=0 path=" + downloads().string() + "\\.veltrin-download-";
    EXPECT_NE(log_.text().find(temporary), std::string::npos) << log_.text();
    EXPECT_TRUE(waitForNotice());

    // A transfer that breaks off leaves nothing behind.
    ASSERT_TRUE(send(L"download-interrupted https://erp.veltrin-delivery.com/files/10 C:\\Any\\late.pdf"));
    ASSERT_TRUE(waitUntil([&] { return log_.count("download handled=1 cancel=0 path=") == 2; })) << log_.text();
    EXPECT_TRUE(waitUntil([&] { return visibleFiles(downloads()) == std::set<std::string>{"invoice.pdf"}; }));

    // Once the view shows another site, its downloads are refused before a byte is written.
    ASSERT_TRUE(send(L"navigation-starting https://evil.example/trap"));
    ASSERT_TRUE(send(L"navigation-completed"));
    ASSERT_TRUE(send(L"download https://evil.example/x.exe C:\\Any\\x.exe MZ"));
    ASSERT_TRUE(log_.waitFor("download handled=1 cancel=1")) << log_.text();
    EXPECT_EQ(visibleFiles(downloads()), (std::set<std::string>{"invoice.pdf"}));
    EXPECT_EQ(app_->close(), 0u);
}

TEST_F(WithFakeRuntime, TheToolbarAndThePageProcessesReachTheRuntime) {
    ASSERT_NO_FATAL_FAILURE(startAtLoadedPage());
    EXPECT_NE(log_.state(hwnd_).find(" reloads=0 backs=0 "), std::string::npos) << log_.text();

    // Back on the toolbar goes back once the page has history; F5 on the toolbar reloads.
    ASSERT_TRUE(send(L"can-go-back 1"));
    HWND view = GetWindow(hwnd_, GW_CHILD);
    // Back is the third 40 px button from the right, inside the toolbar's 14 px inset (96 DPI).
    ASSERT_TRUE(clickView(hwnd_, {shot_.width - 14 - 2 * 40 - 20, 27}));
    EXPECT_TRUE(waitUntil([&] { return log_.state(hwnd_).find(" backs=1 ") != std::string::npos; })) << log_.text();
    PostMessageW(view, WM_KEYDOWN, VK_F5, 1);
    PostMessageW(view, WM_KEYUP, VK_F5, 0xC0000001);
    EXPECT_TRUE(waitUntil([&] { return log_.state(hwnd_).find(" reloads=1 ") != std::string::npos; })) << log_.text();

    // The page's process went once: the page is loaded again, in place.
    ASSERT_TRUE(send(L"process-failed 1"));  // the render process exited
    EXPECT_TRUE(waitForState(" reloads=2 ")) << log_.text();
    EXPECT_GT(find(capture(hwnd_), kPagePurple, {0, 0, shot_.width, shot_.height}).count, shot_.width * 100);

    // A click gives the page the keyboard; Tab past its last element hands it back.
    auto focused = [&] {
        GUITHREADINFO focus{};
        focus.cbSize = sizeof(focus);
        GetGUIThreadInfo(GetWindowThreadProcessId(hwnd_, nullptr), &focus);
        return focus.hwndFocus;
    };
    PostMessageW(fakeRuntimePage(hwnd_), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
    PostMessageW(fakeRuntimePage(hwnd_), WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
    ASSERT_TRUE(waitUntil([&] { return focused() == fakeRuntimePage(hwnd_); }));
    ASSERT_TRUE(send(L"move-focus 1"));
    EXPECT_NE(log_.text().find("move-focus handled=1"), std::string::npos) << log_.text();
    EXPECT_EQ(focused(), view);
    EXPECT_EQ(app_->close(), 0u);
}

TEST_F(WithFakeRuntime, AFailedRuntimeShowsTheErrorViewAndRetryStartsANewOne) {
    ASSERT_GT(startAndWaitForPage().count, 0) << log_.text();
    ASSERT_TRUE(send(L"process-failed 0"));  // the browser process exited
    const Found retry = waitForErrorView();
    ASSERT_GT(retry.count, 0) << log_.text();

    click(retry.centre);
    EXPECT_GT(waitForPage().count, 0) << log_.text();
    EXPECT_EQ(log_.count("environment "), 2u) << log_.text();
    EXPECT_EQ(log_.count("\ncontroller"), 2u) << log_.text();
    // The new view gets its own bridge and the home page again.
    EXPECT_EQ(log_.count("\nnavigate https://erp.veltrin-delivery.com/\n"), 2u) << log_.text();
    EXPECT_EQ(app_->close(), 0u);
}

// The keys the page holds back reach the shell, which asks the runtime to act.
TEST_F(WithFakeRuntime, ShortcutKeysInThePageReachTheRuntime) {
    ASSERT_NO_FATAL_FAILURE(startAtLoadedPage());
    ASSERT_TRUE(send(L"can-go-back 1"));
    ASSERT_TRUE(waitForState(" reloads=0 backs=0 ")) << log_.text();
    ASSERT_TRUE(waitForState(" zoom=1\n")) << log_.text();

    struct Case {
        const wchar_t* press;
        bool handled;
        const char* state;  // what the runtime shows afterwards
    };
    // In order: each row starts where the one before left off.
    const Case cases[] = {
        {L"key 116", true, " reloads=1 backs=0 "},            // F5
        {L"key 82 ctrl", true, " reloads=2 backs=0 "},        // Ctrl+R
        {L"key 116 ctrl", true, " reloads=3 backs=0 "},       // Ctrl+F5
        {L"key 37 alt", true, " reloads=3 backs=1 "},         // Alt+Left
        {L"key 187 ctrl", true, " zoom=1.1\n"},               // Ctrl+=
        {L"key 107 ctrl", true, " zoom=1.25\n"},              // Ctrl+keypad +
        {L"key 189 ctrl", true, " zoom=1.1\n"},               // Ctrl+-
        {L"key 109 ctrl", true, " zoom=1\n"},                 // Ctrl+keypad -
        {L"key 189 ctrl", true, " zoom=0.9\n"},               // Ctrl+-
        {L"key 48 ctrl", true, " zoom=1\n"},                  // Ctrl+0
        {L"key 82", false, " reloads=3 backs=1 "},            // R alone is the page's
        {L"key 65 ctrl", false, " reloads=3 backs=1 "},       // Ctrl+A is the page's
        {L"key 37", false, " reloads=3 backs=1 "},            // Left alone is the page's
        {L"key 82 ctrl shift", true, " reloads=4 backs=1 "},  // Shift does not matter to Ctrl+R
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.press, c.press + wcslen(c.press)));
        const std::size_t pressed = log_.count("\nkey handled=");
        ASSERT_TRUE(send(c.press));
        ASSERT_EQ(log_.count("\nkey handled="), pressed + 1);
        const std::string all = log_.text();
        EXPECT_EQ(all.substr(all.rfind("\nkey handled=") + 13, 1), c.handled ? "1" : "0");
        EXPECT_TRUE(waitForState(c.state)) << log_.text();
    }
    // The last level is kept for the next start.
    EXPECT_NE(readFile(profile_.path() / L"Roaming" / L"Veltrin Delivery" / L"settings.json").find("\"zoomFactor\""),
              std::string::npos);
    EXPECT_EQ(app_->close(), 0u);
}

TEST_F(WithFakeRuntime, APageThatCannotLoadShowsTheErrorViewAndRetryLoadsItAgain) {
    ASSERT_NO_FATAL_FAILURE(startAtLoadedPage());
    const std::string orders = "\nnavigate https://erp.veltrin-delivery.com/orders\n";

    // The server does not answer (COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT).
    ASSERT_TRUE(send(std::wstring(L"navigation-starting ") + kHome + L"orders"));
    ASSERT_TRUE(send(L"navigation-completed 12"));
    const Found retry = waitForErrorView();
    ASSERT_GT(retry.count, 0) << log_.text();
    saveBitmap(shot_, (environmentVariable(L"VELTRIN_SCREENSHOT_DIR") + L"\\load-failed.bmp").c_str());

    // Retry asks for the address that failed, in the same web view.
    click(retry.centre);
    ASSERT_TRUE(log_.waitFor(orders)) << log_.text();
    EXPECT_EQ(log_.count("\ncontroller"), 1u);
    // It fails again (the name is not found now); F5 in the page is Retry too.
    ASSERT_TRUE(send(std::wstring(L"navigation-starting ") + kHome + L"orders"));
    ASSERT_TRUE(send(L"navigation-completed 13"));
    const bool again = waitForErrorView().count > 0;
    saveBitmap(shot_, (environmentVariable(L"VELTRIN_SCREENSHOT_DIR") + L"\\load-failed-again.bmp").c_str());
    ASSERT_TRUE(again) << log_.text();
    ASSERT_TRUE(send(L"key 116"));
    EXPECT_TRUE(waitUntil([&] { return log_.count(orders) == 2; })) << log_.text();
    EXPECT_NE(log_.state(hwnd_).find(" reloads=0 "), std::string::npos) << log_.text();

    // The network is back: the page comes back in place of the error view.
    ASSERT_TRUE(send(std::wstring(L"navigation-starting ") + kHome + L"orders"));
    ASSERT_TRUE(send(L"navigation-completed"));
    EXPECT_GT(waitForPage().count, 0) << log_.text();
    EXPECT_EQ(app_->close(), 0u);
}

// Registers the fake opener as the program for a scheme's links in the prefix, and takes it
// away again (the tests share the prefix).
class RegisteredOpener {
public:
    explicit RegisteredOpener(const std::wstring& scheme) : key_(L"Software\\Classes\\" + scheme) {
        HKEY existing = nullptr;
        existed_ = RegOpenKeyExW(HKEY_LOCAL_MACHINE, key_.c_str(), 0, KEY_READ, &existing) == ERROR_SUCCESS;
        if (existing) RegCloseKey(existing);
        if (existed_) {
            wchar_t before[1024] = {};
            DWORD size = sizeof(before);
            if (RegGetValueW(HKEY_LOCAL_MACHINE, (key_ + kCommand).c_str(), nullptr, RRF_RT_REG_SZ, nullptr, before,
                             &size) == ERROR_SUCCESS)
                before_ = before;
        }
        const std::wstring command = L"\"" + environmentVariable(L"VELTRIN_FAKE_OPENER") + L"\" \"%1\"";
        const std::wstring protocol = L"URL:" + scheme;
        ok_ = RegSetKeyValueW(HKEY_LOCAL_MACHINE, key_.c_str(), nullptr, REG_SZ, protocol.c_str(),
                              static_cast<DWORD>((protocol.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS &&
              RegSetKeyValueW(HKEY_LOCAL_MACHINE, key_.c_str(), L"URL Protocol", REG_SZ, L"", sizeof(wchar_t)) ==
                  ERROR_SUCCESS &&
              RegSetKeyValueW(HKEY_LOCAL_MACHINE, (key_ + kCommand).c_str(), nullptr, REG_SZ, command.c_str(),
                              static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }
    ~RegisteredOpener() {
        if (!existed_) {
            RegDeleteTreeW(HKEY_LOCAL_MACHINE, key_.c_str());
        } else if (!before_.empty()) {
            RegSetKeyValueW(HKEY_LOCAL_MACHINE, (key_ + kCommand).c_str(), nullptr, REG_SZ, before_.c_str(),
                            static_cast<DWORD>((before_.size() + 1) * sizeof(wchar_t)));
        }
    }
    RegisteredOpener(const RegisteredOpener&) = delete;
    RegisteredOpener& operator=(const RegisteredOpener&) = delete;
    bool ok() const { return ok_; }

private:
    static constexpr const wchar_t* kCommand = L"\\shell\\open\\command";
    std::wstring key_, before_;
    bool existed_ = false, ok_ = false;
};

// Other applications' links leave the page in place and go to the system's program for them,
// once; a web page's link to a local file opens nothing and says so.
TEST_F(WithFakeRuntime, OtherApplicationsLinksAreHandedOverAndLocalFilesRefused) {
    const fs::path opened = profile_.path() / L"opened.log";
    ScopedEnvironment openerLog(L"VELTRIN_FAKE_OPENER_LOG", opened.wstring());
    RegisteredOpener mail(L"mailto"), phone(L"tel");
    ASSERT_TRUE(mail.ok() && phone.ok());
    // The user said "always" for the site's mail links before: asking is the render tests' part.
    fs::create_directories(profile_.path() / L"Roaming" / L"Veltrin Delivery");
    std::ofstream(profile_.path() / L"Roaming" / L"Veltrin Delivery" / L"settings.json")
        << R"({"programLinksAllowed": {"https://erp.veltrin-delivery.com": ["mailto", "tel"]}})";
    ASSERT_GT(startAndWaitForPage().count, 0) << log_.text();
    ASSERT_TRUE(send(std::wstring(L"navigation-starting ") + kHome + L"orders"));
    ASSERT_TRUE(send(L"navigation-completed"));
    const std::string page = " source=https://erp.veltrin-delivery.com/orders ";

    struct Case {
        const wchar_t* event;
        const char* decision;  // what the runtime was told
        const char* opened;    // what the opener got, or null
    };
    const Case cases[] = {
        // Decided at the runtime's launch event, which the application cancels to launch itself.
        {L"click-navigation mailto:dispatch@example.com?subject=SO-10424", "launching cancel=1",
         "mailto:dispatch@example.com?subject=SO-10424"},
        // Page code, no click: nothing opens, and the notice says why.
        {L"navigation-starting mailto:sales@example.com", "launching cancel=1", nullptr},
        // A window asked for by a document the runtime does not name: no program for it.
        {L"new-window tel:+441234567890", "new-window handled=1", nullptr},
        {L"navigation-starting file:///C:/windows/win.ini", "navigation-starting cancel=1", nullptr},
        // Nothing is set up for this scheme: the notice says so, and no system dialog holds it up.
        {L"navigation-starting veltrin-unregistered:order-10424", "launching cancel=1", nullptr},
    };
    std::size_t launches = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.event, c.event + wcslen(c.event)));
        // A notice left from the case before would stand for this one's.
        if (!c.opened) {
            ASSERT_TRUE(waitUntil([&] { return !noticeShowing(); }));
        }
        const std::size_t decided = log_.count(c.decision);
        ASSERT_TRUE(send(c.event));
        EXPECT_EQ(log_.count(c.decision), decided + 1) << log_.text();
        if (c.opened) {
            ++launches;
            EXPECT_TRUE(waitUntil([&] { return readFile(opened).find(c.opened) != std::string::npos; }))
                << readFile(opened);
        } else {
            EXPECT_TRUE(waitForNotice());
        }
        // The page stays as it was, and no new view came of it.
        EXPECT_NE(log_.state(hwnd_).find(page), std::string::npos) << log_.text();
        EXPECT_EQ(log_.count("\ncontroller"), 1u);
    }
    // The runtime never launched anything itself.
    EXPECT_EQ(log_.count("runtime-launch"), 0u) << log_.text();
    // The notices came after the hand-over, which started the opener once.
    std::size_t lines = 0;
    for (char ch : readFile(opened)) lines += ch == '\n';
    EXPECT_EQ(lines, launches) << readFile(opened);
    EXPECT_EQ(app_->close(), 0u);
}

}  // namespace
