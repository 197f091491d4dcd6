/*
 * Exercises a top-level window wrapper with real Win32 windows: scaled creation, showing, title
 * bar theme, embedded content, DPI changes and teardown. The shared fixture resets the fake
 * engine, the recorded title bar calls and the thread's pending quit messages before a test body
 * runs, because all three outlive a single test. Tests then create a window, deliver messages with
 * SendMessageW, which returns only after the window procedure has run, and check the outcome at
 * once. The theme tests also prepare the current user's registry value before Create.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "fake_engine.h"
#include "win32_window.h"

// Recorded calls as pairs of attribute number and value. The reference is to the shared list
// itself, so tests clear it before the step whose calls they count.
std::vector<std::pair<DWORD, BOOL>>& dwmCalls();

namespace {

// Outer bounds in screen coordinates, frame included, so right minus left is the full window width
// and not that of the client area.
RECT windowRect(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return r;
}

// Looks the class up under this executable's module handle, because window classes are registered
// per module. Only the result matters; the filled structure is dropped.
bool classRegistered() {
    WNDCLASSW wc{};
    return GetClassInfoW(GetModuleHandleW(nullptr), kWindowClassName, &wc) != 0;
}

// Counting removes the messages, so a second call returns 0 unless another quit was posted in
// between. SetUp relies on this and calls it just to drain the queue.
int postedQuits() {
    int quits = 0;
    MSG message;
    while (PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) ++quits;
    return quits;
}

// Counts its hooks; the rest is the plain window.
class CountingWindow : public Win32Window {
public:
    // Counts every OnDestroy call, including those that Create causes itself, so tests compare
    // differences instead of totals.
    int destroys = 0;
    // Read when OnCreate runs inside Create, so it has to be set before that call.
    bool createResult = true;

protected:
    bool OnCreate() override { return createResult; }
    void OnDestroy() override { ++destroys; }
};

class Win32WindowTest : public testing::Test {
protected:
    void SetUp() override {
        fakeEngine().reset();
        dwmCalls().clear();
        postedQuits();
    }
};

struct DpiCase {
    unsigned dpi;
    // The last two fields are compared with the width and height, not with edge coordinates. At
    // 120 DPI the scale is 120 / 96 = 1.25, so 1280 by 720 becomes 1600 by 900.
    RECT expected;  // left, top, right, bottom
};

class WindowScaling : public Win32WindowTest, public testing::WithParamInterface<DpiCase> {};

TEST_P(WindowScaling, CreatesTheWindowHiddenAtTheScaledOriginAndSize) {
    // Set before Create, since the test looks at the rectangle that Create leaves and sends no DPI
    // message.
    fakeEngine().monitorDpi = GetParam().dpi;
    Win32Window window;
    ASSERT_TRUE(window.Create(L"Scaled", {10, 10}, {1280, 720}));
    RECT r = windowRect(window.GetHandle());
    EXPECT_EQ(r.left, GetParam().expected.left);
    EXPECT_EQ(r.top, GetParam().expected.top);
    EXPECT_EQ(r.right - r.left, GetParam().expected.right);
    EXPECT_EQ(r.bottom - r.top, GetParam().expected.bottom);
    EXPECT_FALSE(IsWindowVisible(window.GetHandle()));
}

// 120 DPI gives 12.5 for the origin, truncated to 12.
INSTANTIATE_TEST_SUITE_P(Dpi, WindowScaling,
                         testing::Values(DpiCase{96, {10, 10, 1280, 720}}, DpiCase{120, {12, 12, 1600, 900}},
                                         DpiCase{144, {15, 15, 1920, 1080}}));

TEST_F(Win32WindowTest, BecomesVisibleOnlyThroughShow) {
    Win32Window window;
    ASSERT_TRUE(window.Create(L"Shown", {10, 10}, {300, 200}));
    EXPECT_FALSE(IsWindowVisible(window.GetHandle()));
    EXPECT_FALSE(window.Show());  // it was hidden before the call
    EXPECT_TRUE(IsWindowVisible(window.GetHandle()));
    // The second call finds the window already visible, so the result reports the earlier state,
    // not success.
    EXPECT_TRUE(window.Show());
}

// A false result from Create does not mean there is no window: the handle stays valid and belongs
// to the object until it is destroyed.
TEST_F(Win32WindowTest, AFailingOnCreateFailsCreateAndKeepsTheHiddenWindow) {
    CountingWindow window;
    window.createResult = false;
    EXPECT_FALSE(window.Create(L"Failing", {10, 10}, {300, 200}));
    ASSERT_NE(window.GetHandle(), nullptr);
    EXPECT_TRUE(IsWindow(window.GetHandle()));
    EXPECT_FALSE(IsWindowVisible(window.GetHandle()));
}

// The theme value as the user's registry holds it: a DWORD, another type, or nothing.
struct ThemeCase {
    // Becomes the suffix of the generated test name, so it must be unique in the list and made of
    // letters, digits or underscores.
    const char* name;
    // Ignored when asText is set; with neither, no value is written at all.
    std::optional<DWORD> lightTheme;
    bool asText;
    std::optional<BOOL> dark;  // what reaches attribute 20; none: no call at all
};

class TitleBarTheme : public Win32WindowTest, public testing::WithParamInterface<ThemeCase> {
protected:
    static constexpr const wchar_t* kKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
    void SetUp() override {
        // The override replaces the base version, so the shared reset has to be called explicitly.
        Win32WindowTest::SetUp();
        // Starts from no value, which is exactly what the "Missing" case needs. The result is
        // ignored because the value may well be absent already.
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, L"AppsUseLightTheme");
        const auto& c = GetParam();
        if (c.asText) {
            // The text reads as zero but has the wrong type, so it must not count as the dark
            // choice. sizeof covers the terminator too, which REG_SZ data must include.
            const wchar_t text[] = L"0";
            RegSetKeyValueW(HKEY_CURRENT_USER, kKey, L"AppsUseLightTheme", REG_SZ, text, sizeof(text));
        } else if (c.lightTheme) {
            DWORD v = *c.lightTheme;
            RegSetKeyValueW(HKEY_CURRENT_USER, kKey, L"AppsUseLightTheme", REG_DWORD, &v, sizeof(v));
        }
    }
    void TearDown() override { RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, L"AppsUseLightTheme"); }
};

TEST_P(TitleBarTheme, FollowsTheUsersChoiceForApplications) {
    Win32Window window;
    ASSERT_TRUE(window.Create(L"Themed", {10, 10}, {300, 200}));
    const auto& expected = GetParam().dark;
    // With no usable value the attribute is left untouched; it is not set to a default.
    if (!expected) {
        EXPECT_TRUE(dwmCalls().empty());
        return;
    }
    // ASSERT rather than EXPECT, because the next lines index the first entry.
    ASSERT_EQ(dwmCalls().size(), 1u);
    EXPECT_EQ(dwmCalls()[0].first, 20u);
    EXPECT_EQ(dwmCalls()[0].second, *expected);
    // A colour change reads the value again and applies it again.
    dwmCalls().clear();
    EXPECT_EQ(SendMessageW(window.GetHandle(), WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0), 0);
    ASSERT_EQ(dwmCalls().size(), 1u);
    EXPECT_EQ(dwmCalls()[0].second, *expected);
}

// Windows announces a switch between light and dark apps only as a setting change named
// "ImmersiveColorSet"; other setting changes leave the title bar alone.
TEST_P(TitleBarTheme, FollowsTheUsersChoiceWhenTheColourSetChanges) {
    Win32Window window;
    ASSERT_TRUE(window.Create(L"Themed", {10, 10}, {300, 200}));
    const auto& expected = GetParam().dark;
    struct Announcement {
        const wchar_t* area;
        bool applies;
    };
    for (const Announcement& a :
         {Announcement{L"ImmersiveColorSet", true}, Announcement{L"immersivecolorset", true},
          Announcement{L"WindowsThemeElement", false}, Announcement{L"Policy", false}, Announcement{nullptr, false}}) {
        // A std::wstring must not be built from a null pointer, hence the separate label for that
        // case.
        SCOPED_TRACE(a.area ? testing::PrintToString(std::wstring(a.area)) : "null");
        dwmCalls().clear();
        // The area name travels as a pointer in lParam. The second entry in the list shows that
        // its case does not matter, and the last that a null pointer is accepted.
        SendMessageW(window.GetHandle(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(a.area));
        // Silence is expected for two separate reasons: another setting changed, or the registry
        // holds nothing usable.
        if (!a.applies || !expected) {
            EXPECT_TRUE(dwmCalls().empty());
            continue;
        }
        ASSERT_EQ(dwmCalls().size(), 1u);
        EXPECT_EQ(dwmCalls()[0].first, 20u);
        EXPECT_EQ(dwmCalls()[0].second, *expected);
    }
}

// The value changes while the window is open: the next announcement applies the new choice.
TEST_F(Win32WindowTest, TitleBarFollowsAChangeOfChoiceAnnouncedBySettingChange) {
    static constexpr const wchar_t* kKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
    DWORD light = 1;
    RegSetKeyValueW(HKEY_CURRENT_USER, kKey, L"AppsUseLightTheme", REG_DWORD, &light, sizeof(light));
    Win32Window window;
    ASSERT_TRUE(window.Create(L"Themed", {10, 10}, {300, 200}));
    // Drops the call made during Create, so the single call counted below can only come from the
    // announcement.
    dwmCalls().clear();
    DWORD dark = 0;
    RegSetKeyValueW(HKEY_CURRENT_USER, kKey, L"AppsUseLightTheme", REG_DWORD, &dark, sizeof(dark));
    SendMessageW(window.GetHandle(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"ImmersiveColorSet"));
    // Removed before the assertions, because a failing ASSERT leaves the test at once and this
    // fixture has no TearDown that deletes the value.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, L"AppsUseLightTheme");
    ASSERT_EQ(dwmCalls().size(), 1u);
    EXPECT_EQ(dwmCalls()[0].first, 20u);
    EXPECT_EQ(dwmCalls()[0].second, TRUE);
}

// Only 0 means dark; 7 is treated like 1, as light.
INSTANTIATE_TEST_SUITE_P(Registry, TitleBarTheme,
                         testing::Values(ThemeCase{"Dark", 0u, false, TRUE}, ThemeCase{"Light", 1u, false, FALSE},
                                         ThemeCase{"OtherValue", 7u, false, FALSE},
                                         ThemeCase{"Missing", std::nullopt, false, std::nullopt},
                                         ThemeCase{"Text", std::nullopt, true, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

// The class is shared: it survives the first object's end and goes away with the last one.
TEST_F(Win32WindowTest, TwoLiveObjectsKeepTheClassRegistered) {
    auto first = std::make_unique<Win32Window>();
    auto second = std::make_unique<Win32Window>();
    ASSERT_TRUE(first->Create(L"First", {10, 10}, {300, 200}));
    ASSERT_TRUE(second->Create(L"Second", {40, 40}, {300, 200}));
    // Saved now, since the object that could supply it is gone after the reset.
    HWND firstHandle = first->GetHandle();
    first.reset();
    EXPECT_FALSE(IsWindow(firstHandle));
    EXPECT_TRUE(classRegistered());
    EXPECT_TRUE(IsWindow(second->GetHandle()));
    second.reset();
    EXPECT_FALSE(classRegistered());
    EXPECT_EQ(LiveWindowCount(), 0);
}

TEST_F(Win32WindowTest, ASecondCreateDestroysTheFirstWindowRunningOnDestroyTwice) {
    CountingWindow window;
    ASSERT_TRUE(window.Create(L"Once", {10, 10}, {300, 200}));
    HWND first = window.GetHandle();
    const int destroysBefore = window.destroys;  // the first Create's own Destroy
    ASSERT_TRUE(window.Create(L"Twice", {10, 10}, {300, 200}));
    EXPECT_FALSE(IsWindow(first));
    EXPECT_NE(window.GetHandle(), first);
    EXPECT_TRUE(IsWindow(window.GetHandle()));
    // Once from Destroy itself and once from the first window's WM_DESTROY.
    EXPECT_EQ(window.destroys - destroysBefore, 2);
    EXPECT_TRUE(classRegistered());
}

TEST_F(Win32WindowTest, SizeAndActivateBeforeAnyContentDoNothing) {
    Win32Window window;
    ASSERT_TRUE(window.Create(L"Empty", {10, 10}, {300, 200}));
    HWND hwnd = window.GetHandle();
    // Compared afterwards to show that activation without content leaves the focus where it was.
    HWND focusBefore = GetFocus();
    EXPECT_EQ(SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(280, 160)), 0);
    EXPECT_EQ(SendMessageW(hwnd, WM_ACTIVATE, WA_ACTIVE, 0), 0);
    EXPECT_EQ(GetFocus(), focusBefore);
    EXPECT_EQ(GetWindow(hwnd, GW_CHILD), nullptr);
}

TEST_F(Win32WindowTest, ContentFillsTheClientAreaAndKeepsTheFocus) {
    Win32Window window;
    ASSERT_TRUE(window.Create(L"Content", {10, 10}, {400, 300}));
    HWND hwnd = window.GetHandle();
    // A WS_CHILD window needs a parent at creation, so it starts under the message-only parent
    // until EmbedContent moves it. Its 10 by 10 size makes the later fill visible.
    HWND content = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, HWND_MESSAGE, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(content, nullptr);
    window.EmbedContent(content);
    EXPECT_EQ(GetAncestor(content, GA_PARENT), hwnd);

    auto expectFilled = [&] {
        RECT client = window.ClientArea(), child{};
        GetWindowRect(content, &child);
        // GetWindowRect gives screen coordinates while ClientArea is relative to the window. The
        // rectangle is converted as two points, its top left and bottom right corners.
        MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&child), 2);
        EXPECT_EQ(child.left, client.left);
        EXPECT_EQ(child.top, client.top);
        EXPECT_EQ(child.right, client.right);
        EXPECT_EQ(child.bottom, client.bottom);
    };
    expectFilled();
    // 640 by 480 is the outer size. The resize reaches the window procedure before this call
    // returns, so the content can be checked right away.
    SetWindowPos(hwnd, nullptr, 0, 0, 640, 480, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    expectFilled();

    // Takes the focus away first, so that finding it on the content proves the activation message
    // put it there. Even WA_INACTIVE does so.
    SetFocus(nullptr);
    EXPECT_EQ(SendMessageW(hwnd, WM_ACTIVATE, WA_INACTIVE, 0), 0);
    EXPECT_EQ(GetFocus(), content);
}

TEST_F(Win32WindowTest, DpiChangeTakesTheSuggestedRectangle) {
    Win32Window window;
    ASSERT_TRUE(window.Create(L"Dpi", {10, 10}, {300, 200}));
    // The size is 300 by 200 scaled by 144 / 96 = 1.5, but the origin is not a scaled 10, 10, so
    // only using the passed rectangle satisfies the checks.
    RECT suggested{50, 60, 50 + 450, 60 + 300};
    EXPECT_EQ(
        SendMessageW(window.GetHandle(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested)), 0);
    RECT r = windowRect(window.GetHandle());
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.top, 60);
    EXPECT_EQ(r.right - r.left, 450);
    EXPECT_EQ(r.bottom - r.top, 300);
}

class QuitWhenDestroyed : public Win32WindowTest, public testing::WithParamInterface<bool> {};

TEST_P(QuitWhenDestroyed, PostsTheQuitMessageOnlyWhenAsked) {
    Win32Window window;
    ASSERT_TRUE(window.Create(L"Quit", {10, 10}, {300, 200}));
    window.SetQuitWhenDestroyed(GetParam());
    // Destroys the window behind the object's back; the object must still notice and clear its
    // handle.
    DestroyWindow(window.GetHandle());
    EXPECT_EQ(window.GetHandle(), nullptr);
    EXPECT_EQ(postedQuits(), GetParam() ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Flag, QuitWhenDestroyed, testing::Bool());

}  // namespace
