// The product under Wine with the SDK's real loader: once with no runtime at all (the error
// view, and Retry leading back to it), and once with the fake runtime that the loader finds
// through WEBVIEW2_BROWSER_EXECUTABLE_FOLDER, whose page area is a child window painted in one
// known colour. A test drives the fake runtime's events through WM_COPYDATA and reads what the
// product asked of it from the fake's log.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app_process.h"
#include "screen_capture.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kPagePurple = 0x7B1FA2;
constexpr std::uint32_t kToolbarTeal = 0x002F32;
constexpr std::uint32_t kErrorRed = 0xF44336;
constexpr std::uint32_t kButtonTeal = 0x006A63;
constexpr std::uint32_t kProgressTeal = 0x00A89D;
constexpr std::uint32_t kNoticeGrey = 0x2B3231;
const wchar_t* const kHome = L"https://erp.veltrin-delivery.com/";

std::wstring environment(const wchar_t* name) {
    wchar_t value[1024] = {};
    const DWORD n = GetEnvironmentVariableW(name, value, 1024);
    return n && n < 1024 ? std::wstring(value, n) : std::wstring();
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ScopedEnvironment {
public:
    ScopedEnvironment(const wchar_t* name, const std::wstring& value) : name_(name) {
        SetEnvironmentVariableW(name, value.c_str());
    }
    ~ScopedEnvironment() { SetEnvironmentVariableW(name_, nullptr); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const wchar_t* name_;
};

class SystemDpi {
public:
    explicit SystemDpi(DWORD dpi) { set(dpi); }
    ~SystemDpi() { set(96); }
    SystemDpi(const SystemDpi&) = delete;
    SystemDpi& operator=(const SystemDpi&) = delete;

private:
    static void set(DWORD dpi) {
        RegSetKeyValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels", REG_DWORD, &dpi, sizeof(dpi));
    }
};

HWND findChild(HWND parent, const wchar_t* className) {
    struct Search {
        const wchar_t* name;
        HWND found;
    } search{className, nullptr};
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            wchar_t name[64] = {};
            GetClassNameW(child, name, 64);
            if (std::wstring(name) != s->name) return TRUE;
            s->found = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A fresh profile folder, the fake runtime's log and the environment that points the
// product's loader at the fake runtime.
class WithFakeRuntime : public testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        profile_ = fs::path(temp) /
                   (L"wv2-app-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount()));
        fs::create_directories(profile_ / L"Downloads");
        fs::create_directories(profile_ / L"Local");
        log_ = profile_ / L"fake-runtime.log";
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(profile_, ignored);
    }

    std::string log() const { return readFile(log_); }
    static HWND page(HWND top) { return findChild(top, L"VeltrinFakeWebViewPage"); }
    static bool send(HWND top, const std::wstring& command) {
        HWND target = page(top);
        if (!target) return false;
        COPYDATASTRUCT data{1, static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)),
                            const_cast<wchar_t*>(command.c_str())};
        DWORD_PTR result = 0;
        return SendMessageTimeoutW(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 10000,
                                   &result) &&
               result;
    }
    // Waits until the window shows the fake page; its area then.
    Found waitForPage(AppProcess& app, HWND* hwnd, Capture* shot) {
        Found area;
        waitUntil([&] {
            *hwnd = app.window();
            if (!*hwnd || !IsWindowVisible(*hwnd)) return false;
            *shot = capture(*hwnd);
            area = find(*shot, kPagePurple, {0, 0, shot->width, shot->height});
            return area.count > shot->width * 100;
        });
        return area;
    }

    fs::path profile_, log_;
    std::unique_ptr<ScopedEnvironment> runtime_ = std::make_unique<ScopedEnvironment>(
        L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", environment(L"VELTRIN_FAKE_RUNTIME_DIR"));
    std::unique_ptr<ScopedEnvironment> logEnv_, profileEnv_, localEnv_;

    void exportEnvironment() {
        logEnv_ = std::make_unique<ScopedEnvironment>(L"VELTRIN_FAKE_RUNTIME_LOG", log_.wstring());
        profileEnv_ = std::make_unique<ScopedEnvironment>(L"USERPROFILE", profile_.wstring());
        localEnv_ = std::make_unique<ScopedEnvironment>(L"LOCALAPPDATA", (profile_ / L"Local").wstring());
    }
};

class PageArea : public WithFakeRuntime, public testing::WithParamInterface<DWORD> {};

TEST_P(PageArea, FillsTheWindowBelowTheToolbarAndFollowsItsSize) {
    const double scale = GetParam() / 96.0;
    SystemDpi dpi(GetParam());
    exportEnvironment();
    AppProcess app(testBundles() + L"\\product", L"");
    ASSERT_TRUE(app.started());
    HWND hwnd = nullptr;
    Capture shot;
    Found area = waitForPage(app, &hwnd, &shot);
    ASSERT_GT(area.count, 0) << "the fake runtime's page never showed; log:\n" << log();
    saveBitmap(
        shot,
        (environment(L"VELTRIN_SCREENSHOT_DIR") + L"\\page-area-" + std::to_wstring(GetParam()) + L".bmp").c_str());

    // While the first page loads, the progress bar lies between toolbar and page.
    EXPECT_EQ(area.box.left, 0);
    EXPECT_EQ(area.box.right, shot.width);
    EXPECT_EQ(area.box.bottom, shot.height);
    EXPECT_EQ(area.count, (area.box.right - area.box.left) * (area.box.bottom - area.box.top));
    EXPECT_TRUE(closeTo(shot.at(shot.width / 2, static_cast<int>(20 * scale)), kToolbarTeal));
    const LONG loadingTop = area.box.top;
    EXPECT_TRUE(
        closeTo(shot.at(shot.width / 4, loadingTop - 2), kProgressTeal) ||
        find(shot, kProgressTeal, {0, loadingTop - static_cast<LONG>(5 * scale), shot.width, loadingTop}).count > 0);

    // The page finished: the bar goes and the page moves up into its place.
    ASSERT_TRUE(send(hwnd, L"navigation-completed"));
    ASSERT_TRUE(waitUntil([&] {
        shot = capture(hwnd);
        area = find(shot, kPagePurple, {0, 0, shot.width, shot.height});
        return area.box.top < loadingTop;
    }));
    EXPECT_NEAR(loadingTop - area.box.top, 4 * scale, 1);
    // Loading again brings it back.
    ASSERT_TRUE(send(hwnd, std::wstring(L"navigation-starting ") + kHome + L"orders"));
    ASSERT_TRUE(waitUntil([&] {
        return find(capture(hwnd), kPagePurple, {0, 0, shot.width, shot.height}).box.top == loadingTop;
    }));
    ASSERT_TRUE(send(hwnd, L"navigation-completed"));

    // The window grows; the page area grows with it.
    RECT before = windowRect(hwnd);
    SetWindowPos(hwnd, nullptr, 0, 0, before.right - before.left + 200, before.bottom - before.top + 100,
                 SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_TRUE(waitUntil([&] {
        shot = capture(hwnd);
        area = find(shot, kPagePurple, {0, 0, shot.width, shot.height});
        return area.box.right == shot.width && area.box.bottom == shot.height && shot.width > 0 &&
               area.count == (area.box.right - area.box.left) * (area.box.bottom - area.box.top);
    })) << "page "
        << area.box.right << "x" << area.box.bottom << " in " << shot.width << "x" << shot.height;
    saveBitmap(
        shot, (environment(L"VELTRIN_SCREENSHOT_DIR") + L"\\page-area-" + std::to_wstring(GetParam()) + L"-resized.bmp")
                  .c_str());
    EXPECT_EQ(app.close(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Wine, PageArea, testing::Values(96u, 144u),
                         [](const auto& info) { return std::to_string(info.param); });

TEST_F(WithFakeRuntime, TheHomePageGetsTheBridgeAndOnlyItsOriginSavesFiles) {
    exportEnvironment();
    AppProcess app(testBundles() + L"\\product", L"");
    ASSERT_TRUE(app.started());
    HWND hwnd = nullptr;
    Capture shot;
    ASSERT_GT(waitForPage(app, &hwnd, &shot).count, 0) << log();
    ASSERT_TRUE(send(hwnd, L"navigation-completed"));
    const std::string recorded = log();
    EXPECT_NE(recorded.find("environment "), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("navigate https://erp.veltrin-delivery.com/\n"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("script "), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("window.chrome.webview.postMessage"), std::string::npos);
    // The script is in place before the home page is asked for.
    EXPECT_LT(recorded.find("script "), recorded.find("navigate "));

    const fs::path downloads = profile_ / L"Downloads";
    // Another site's page asks first; then the home page. Messages are handled in order, so
    // once the second file is there the first would be too.
    ASSERT_TRUE(send(
        hwnd,
        LR"(message https://evil.example/ {"type":"download","fileName":"evil.csv","encoding":"utf8","content":"x"})"));
    ASSERT_TRUE(send(
        hwnd,
        std::wstring(L"message ") + kHome +
            LR"(orders {"type":"download","fileName":"orders.csv","encoding":"utf8","content":"id;total\n1;9.50\n"})"));
    ASSERT_TRUE(waitUntil([&] { return fs::exists(downloads / L"orders.csv"); })) << log();
    EXPECT_EQ(readFile(downloads / L"orders.csv"), "id;total\n1;9.50\n");
    EXPECT_FALSE(fs::exists(downloads / L"evil.csv"));
    // The notice about it shows at the bottom of the window, above the page.
    EXPECT_TRUE(waitUntil([&] {
        shot = capture(hwnd);
        return find(shot, kNoticeGrey, {0, shot.height / 2, shot.width, shot.height}).count > 2000;
    }));

    // Pop-ups open nothing.
    ASSERT_TRUE(send(hwnd, L"new-window https://erp.veltrin-delivery.com/popup"));
    EXPECT_NE(log().find("new-window handled=1"), std::string::npos);

    // The web view's own download lands under its suggested name, written first to a hidden
    // temporary file beside it.
    ASSERT_TRUE(send(hwnd, L"download https://erp.veltrin-delivery.com/files/9 C:\\Any\\invoice.pdf %PDF-1.4 fake"));
    ASSERT_TRUE(waitUntil([&] { return fs::exists(downloads / L"invoice.pdf"); })) << log();
    EXPECT_EQ(readFile(downloads / L"invoice.pdf"), "%PDF-1.4 fake");
    const std::string afterDownload = log();
    EXPECT_NE(afterDownload.find("download handled=1 cancel=0 path="), std::string::npos) << afterDownload;
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(downloads)) files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 2u);  // orders.csv and invoice.pdf; no temporary file left
    EXPECT_EQ(app.close(), 0u);
}

TEST_F(WithFakeRuntime, AFailedRuntimeShowsTheErrorViewAndRetryStartsANewOne) {
    exportEnvironment();
    AppProcess app(testBundles() + L"\\product", L"");
    ASSERT_TRUE(app.started());
    HWND hwnd = nullptr;
    Capture shot;
    ASSERT_GT(waitForPage(app, &hwnd, &shot).count, 0) << log();
    ASSERT_TRUE(send(hwnd, L"process-failed 0"));  // the browser process exited
    const RECT body{0, 80, shot.width, shot.height};
    Found retry;
    ASSERT_TRUE(waitUntil([&] {
        shot = capture(hwnd);
        retry = find(shot, kButtonTeal, body);
        return find(shot, kErrorRed, body).count > 50 && retry.count > 500 && find(shot, kPagePurple, body).count == 0;
    })) << log();

    HWND view = GetWindow(hwnd, GW_CHILD);
    const LPARAM at = MAKELPARAM(retry.centre.x, retry.centre.y);
    PostMessageW(view, WM_MOUSEMOVE, 0, at);
    PostMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(view, WM_LBUTTONUP, 0, at);
    EXPECT_GT(waitForPage(app, &hwnd, &shot).count, 0) << log();
    const std::string recorded = log();
    std::size_t environments = 0;
    for (auto at = recorded.find("environment "); at != std::string::npos; at = recorded.find("environment ", at + 1))
        ++environments;
    EXPECT_EQ(environments, 2u) << recorded;
    EXPECT_EQ(app.close(), 0u);
}

}  // namespace
