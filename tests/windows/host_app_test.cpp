// The built executable under Wine: start, first frame, sizes at several DPIs, arguments and
// exit codes. The "recording" bundle runs a stand-in application (recording_app.cpp), the
// "product" bundle the real one, and the "broken" bundle has no application library at all.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app_process.h"
#include "windows_test_environment.h"

namespace {

using veltrin::testkit::readFile;
using veltrin::testkit::ScopedEnvironment;
using veltrin::testkit::SystemDpi;

bool fileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Malformed JSON makes parse throw, which ends the calling test as a failure.
nlohmann::json readJson(const std::wstring& path) { return nlohmann::json::parse(readFile(path)); }

TEST(HostProcess, ClosingTheWindowEndsWithExitCodeZero) {
    AppProcess app(testBundle(L"recording"), L"");
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(waitUntil([&] { return app.shownWindow() != nullptr; }));
    EXPECT_EQ(app.close(), 0u);
}

TEST(HostProcess, ASecondStartOfTheSameProfileShowsTheFirstWindowAndEnds) {
    AppProcess first(testBundle(L"recording"), L"");
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(waitUntil([&] { return first.shownWindow() != nullptr; }));
    HWND window = first.shownWindow();
    // The first window is minimised so that the second start has something visible to change:
    // being restored is the proof that the request arrived.
    ShowWindow(window, SW_MINIMIZE);
    ASSERT_TRUE(waitUntil([&] { return IsIconic(window) != FALSE; }, std::chrono::seconds(10)));

    AppProcess second(testBundle(L"recording"), L"");
    ASSERT_TRUE(second.started());
    // The second process has to end by itself here, because nothing closes it. The first one must
    // still be running afterwards.
    EXPECT_EQ(second.exitCode(std::chrono::seconds(30)), 0u) << "the second start did not hand over";
    EXPECT_TRUE(waitUntil([&] { return IsIconic(window) == FALSE; }, std::chrono::seconds(10)))
        << "the first window was not restored";
    EXPECT_TRUE(first.running());
    EXPECT_EQ(first.close(), 0u);
}

TEST(HostProcess, AnEngineViewThatCannotBeCreatedEndsWithExitCodeOneAndShowsNothing) {
    AppProcess app(testBundle(L"broken"), L"");
    ASSERT_TRUE(app.started());
    bool shown = false;
    waitUntil([&] {
        // Remembers a window seen in any poll, so one that appears and goes away before the
        // process ends still fails the test.
        if (app.shownWindow()) shown = true;
        return !app.running();
    });
    EXPECT_EQ(app.exitCode(), 1u);
    EXPECT_FALSE(shown);
}

// The first frame is held back by the stand-in application until the test signals.
class FirstFrame : public testing::Test {
protected:
    // Members are initialised in this order, which matters: the event needs its name, and the two
    // environment settings need the path and the name. All are in place before a test body starts
    // the process that inherits them.
    std::wstring record_ = tempFile(L"first-frame.json");
    // The process id keeps the event of one test run apart from that of another running at the
    // same time.
    std::wstring eventName_ = L"VeltrinFirstFrame" + std::to_wstring(GetCurrentProcessId());
    // A manual-reset event that starts unsignalled: once set it stays set, so the signal isn't
    // lost if the application begins waiting later.
    HANDLE event_ = CreateEventW(nullptr, TRUE, FALSE, eventName_.c_str());
    ScopedEnvironment recordEnv_{L"VELTRIN_TEST_RECORD", record_};
    ScopedEnvironment eventEnv_{L"VELTRIN_TEST_FIRST_FRAME_EVENT", eventName_};
    void TearDown() override { CloseHandle(event_); }
};

TEST_F(FirstFrame, TheWindowIsHiddenUntilTheEnginesFirstFrameThenShownNormally) {
    AppProcess app(testBundle(L"recording"), L"");
    ASSERT_TRUE(app.started());
    // The application has started, so the window exists and the engine runs; no frame yet.
    ASSERT_TRUE(waitUntil([&] { return fileExists(record_); }));
    // window() is used rather than shownWindow(), because the window is expected to exist while
    // still hidden.
    HWND hwnd = app.window();
    ASSERT_NE(hwnd, nullptr);
    EXPECT_FALSE(IsWindowVisible(hwnd));
    SetEvent(event_);
    ASSERT_TRUE(waitUntil([&] { return IsWindowVisible(hwnd) != FALSE; }));
    EXPECT_FALSE(IsIconic(hwnd));
    EXPECT_FALSE(IsZoomed(hwnd));
    EXPECT_EQ(app.close(), 0u);
}

// The RECT is only a holder for four numbers here: right and bottom carry the width and height,
// and the test compares them with differences of the real edges.
struct DpiCase {
    DWORD dpi;
    RECT expected;  // left, top, width, height
};

// Builds on FirstFrame so that the frame is held back while the rectangle is read, before the
// application can resize the window.
class HostWindowAtDpi : public FirstFrame, public testing::WithParamInterface<DpiCase> {};

TEST_P(HostWindowAtDpi, HasTheScaledOriginAndSizeBeforeTheApplicationChangesIt) {
    // Set before the process starts and, being declared first, destroyed after it, so the process
    // sees one DPI for its whole life.
    SystemDpi dpi(GetParam().dpi);
    AppProcess app(testBundle(L"recording"), L"");
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(waitUntil([&] { return fileExists(record_); }));
    HWND hwnd = app.window();
    ASSERT_NE(hwnd, nullptr);
    RECT r = windowRect(hwnd);
    EXPECT_EQ(r.left, GetParam().expected.left);
    EXPECT_EQ(r.top, GetParam().expected.top);
    EXPECT_EQ(r.right - r.left, GetParam().expected.right);
    EXPECT_EQ(r.bottom - r.top, GetParam().expected.bottom);
    // Lets the held frame go before the window is asked to close.
    SetEvent(event_);
    EXPECT_EQ(app.close(), 0u);
}

// The unscaled values are origin 10, 10 and size 1280 by 720. At 120 DPI the factor is 1.25,
// giving 1600 by 900 and an origin of 12.5, expected as 12. At 144 DPI the factor is 1.5, giving
// 15, 1920 and 1080.
INSTANTIATE_TEST_SUITE_P(Wine, HostWindowAtDpi,
                         testing::Values(DpiCase{96, {10, 10, 1280, 720}}, DpiCase{120, {12, 12, 1600, 900}},
                                         DpiCase{144, {15, 15, 1920, 1080}}),
                         [](const auto& info) { return std::to_string(info.param.dpi); });

struct ArgumentsCase {
    const char* name;
    std::wstring commandLine;
    std::vector<std::string> expected;
};

class Arguments : public testing::TestWithParam<ArgumentsCase> {};

// The application writes the arguments it received to the record file as a JSON array, so the
// comparison covers their number, order and bytes, with empty ones included.
TEST_P(Arguments, ReachTheApplicationAsUtf8WithoutTheProgramName) {
    const std::wstring record = tempFile(L"arguments.json");
    ScopedEnvironment recordEnv(L"VELTRIN_TEST_RECORD", record);
    AppProcess app(testBundle(L"recording"), GetParam().commandLine);
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(waitUntil([&] { return fileExists(record); }));
    EXPECT_EQ(readJson(record).get<std::vector<std::string>>(), GetParam().expected);
    EXPECT_EQ(app.close(), 0u);
}

// The expected bytes are UTF-8: U+00DF becomes C3 9F, and U+65E5 U+672C become E6 97 A5 E6 9C AC.
// The literal is split before the "e" because a hex escape takes in every hex digit after it, so
// \x9fe would be read as one number. In the surrogate case 0xD83D is followed by "c" instead of a
// low surrogate, and the whole argument comes out empty.
INSTANTIATE_TEST_SUITE_P(CommandLines, Arguments,
                         testing::Values(ArgumentsCase{"None", L"", {}},
                                         ArgumentsCase{
                                             "QuotedWithSpaces", L"\"two words\" plain", {"two words", "plain"}},
                                         ArgumentsCase{"NonAscii",
                                                       L"stra\u00dfe \u65e5\u672c",
                                                       {"stra\xc3\x9f"
                                                        "e",
                                                        "\xe6\x97\xa5\xe6\x9c\xac"}},
                                         ArgumentsCase{"Empty", L"first \"\" last", {"first", "", "last"}},
                                         // An unpaired surrogate cannot become UTF-8: an empty string keeps its place.
                                         ArgumentsCase{"UnpairedSurrogate",
                                                       std::wstring(L"before ab") + wchar_t(0xD83D) + L"cd after",
                                                       {"before", "", "after"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The real application prepares the window through the window-manager plug-in.
struct PreparedCase {
    DWORD dpi;
};

class PreparedWindow : public testing::TestWithParam<DWORD> {};

TEST_P(PreparedWindow, IsTheApplicationsSizeCentredWithItsMinimum) {
    // 96 DPI is a scale of 1, so 144 DPI gives 1.5 and the expected 1280 by 820 becomes 1920 by
    // 1230 pixels.
    const double scale = GetParam() / 96.0;
    SystemDpi dpi(GetParam());
    AppProcess app(testBundle(L"product"), L"");
    ASSERT_TRUE(app.started());
    const LONG width = static_cast<LONG>(1280 * scale), height = static_cast<LONG>(820 * scale);
    HWND hwnd = nullptr;
    // The size is polled because the window starts at the host's own size, 1280 by 720 at 96 DPI,
    // and the application changes it later.
    ASSERT_TRUE(waitUntil([&] {
        hwnd = app.shownWindow();
        if (!hwnd) return false;
        RECT r = windowRect(hwnd);
        return r.right - r.left == width && r.bottom - r.top == height;
    })) << "the window never took the application's size";

    MONITORINFO monitor{};
    // GetMonitorInfoW fails unless the structure's size is filled in first.
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;
    // Centring happens in logical pixels, so allow the rounding of one conversion each way.
    ASSERT_TRUE(waitUntil([&] {
        // For example, in a work area 1920 pixels wide starting at 0, a window 1280 wide belongs
        // at (1920 - 1280) / 2 = 320, and 318 to 322 pass.
        RECT r = windowRect(hwnd);
        return std::abs(r.left - (work.left + (work.right - work.left - width) / 2)) <= 2 &&
               std::abs(r.top - (work.top + (work.bottom - work.top - height) / 2)) <= 2;
    })) << "the window is not centred in the work area";

    wchar_t title[64] = {};
    GetWindowTextW(hwnd, title, 64);
    EXPECT_EQ(std::wstring(title), L"Veltrin Delivery");

    // Asked for less than the minimum, the window keeps the minimum.
    SetWindowPos(hwnd, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // SetWindowPos on another process's window returns after the change has been handled, so the
    // rectangle can be read straight away. The minimum of 1024 by 720 becomes 1536 by 1080 at 144
    // DPI.
    RECT r = windowRect(hwnd);
    EXPECT_EQ(r.right - r.left, static_cast<LONG>(std::lround(1024 * scale)));
    EXPECT_EQ(r.bottom - r.top, static_cast<LONG>(std::lround(720 * scale)));
    EXPECT_EQ(app.close(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Wine, PreparedWindow, testing::Values(96u, 144u),
                         [](const auto& info) { return std::to_string(info.param); });

}  // namespace
