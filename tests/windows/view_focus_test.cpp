// The engine's Win32 view with a native child in a top-level window that, as the host's does,
// hands the focus to the view whenever it is activated: the focus comes back to where it was
// when the user switches windows and back (the page, or a control of the view), and stays with
// the view when the view takes it itself (a press on it, Tab out of the page).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "engine/material/material.h"
#include "engine/widgets/view.h"
#include "engine/windows/platform_view_focus.h"
#include "gdiplus_session.h"
#include "win32_loop.h"
#include "win32_view.h"

namespace {

using namespace veltrin;

constexpr int kPage = 7;

// The host's top-level window, as far as the focus goes.
LRESULT CALLBACK hostProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ACTIVATE) {
        if (HWND content = GetWindow(hwnd, GW_CHILD)) SetFocus(content);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND makeWindow(const wchar_t* className, WNDPROC procedure, DWORD style, HWND parent) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = className;
    RegisterClassW(&wc);
    return CreateWindowExW(0, className, L"", style, 50, 50, 800, 600, parent, nullptr, wc.hInstance, nullptr);
}

class ViewFocus : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gdiplus_.ok());
        ASSERT_TRUE(backend_.create(800, 600));
        backend_.attach(view_);
        host_ = makeWindow(L"VeltrinFocusTestHost", hostProcedure, WS_OVERLAPPEDWINDOW, nullptr);
        other_ = makeWindow(L"VeltrinFocusTestOther", DefWindowProcW, WS_OVERLAPPEDWINDOW, nullptr);
        SetWindowLongPtrW(backend_.window(), GWL_STYLE, WS_CHILD | WS_VISIBLE);
        SetParent(backend_.window(), host_);
        MoveWindow(backend_.window(), 0, 0, 800, 600, TRUE);
        page_ = makeWindow(L"VeltrinFocusTestPage", DefWindowProcW, WS_POPUP, nullptr);
        backend_.addPlatformView(kPage, page_);
        view_.setRoot(column({make<material::FilledButton>("Back", [] {}), make<Expanded>(make<PlatformView>(kPage))},
                             MainAxisSize::max, CrossAxisAlignment::stretch));
        backend_.drawNow();
        ShowWindow(other_, SW_SHOW);
        ShowWindow(host_, SW_SHOW);
        SetActiveWindow(host_);
        pump();
        ASSERT_TRUE(IsWindowVisible(page_)) << "the page's window is not placed";
    }
    void TearDown() override {
        view_.clear();
        backend_.removePlatformView(kPage);
        DestroyWindow(page_);
        DestroyWindow(other_);
        SetParent(backend_.window(), nullptr);
        DestroyWindow(host_);
    }
    static void pump() {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    // Another window is activated, then this one again (Alt+Tab there and back).
    void switchAwayAndBack() {
        SetActiveWindow(other_);
        pump();
        ASSERT_EQ(GetActiveWindow(), other_);
        SetActiveWindow(host_);
        pump();
        ASSERT_EQ(GetActiveWindow(), host_);
    }
    void tab() {
        KeyEvent event;
        event.key = Key::tab;
        event.name = "Tab";
        view_.handleKey(event);
        pump();
    }

    GdiplusSession gdiplus_;
    Win32Loop loop_;
    CurrentLoop current_{loop_};
    Win32View backend_{loop_, L""};
    View view_{backend_};
    HWND host_ = nullptr, other_ = nullptr, page_ = nullptr;
};

TEST_F(ViewFocus, ThePageGetsTheFocusBackWhenTheWindowIsActiveAgain) {
    SetFocus(page_);  // a click in the page
    pump();
    ASSERT_EQ(view_.focusedPlatformView(), kPage);
    switchAwayAndBack();
    EXPECT_EQ(GetFocus(), page_);
    switchAwayAndBack();
    EXPECT_EQ(GetFocus(), page_) << "the second time too";
}

TEST_F(ViewFocus, AControlOfTheViewKeepsTheFocusWhenTheWindowIsActiveAgain) {
    SetFocus(backend_.window());
    tab();  // onto the first control
    Element* focused = view_.focusedElement();
    ASSERT_NE(focused, nullptr);
    ASSERT_FALSE(view_.focusedPlatformView());
    switchAwayAndBack();
    EXPECT_EQ(GetFocus(), backend_.window());
    EXPECT_EQ(view_.focusedElement(), focused);
}

// The view takes the focus from the page itself: a press on one of its controls, or Tab out of
// the page's last element. The focus stays with the view, not bounced back into the page.
TEST_F(ViewFocus, TheViewTakingTheFocusFromThePageKeepsIt) {
    const struct {
        const char* name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    } ways[] = {
        {"a press on the view", WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20)},
        {"Tab out of the page", platformViewFocusOutMessage(), 1, 0},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        SetFocus(page_);
        pump();
        ASSERT_EQ(view_.focusedPlatformView(), kPage);
        SendMessageW(backend_.window(), way.message, way.wParam, way.lParam);
        if (way.message == WM_LBUTTONDOWN) SendMessageW(backend_.window(), WM_LBUTTONUP, 0, way.lParam);
        pump();
        EXPECT_EQ(GetFocus(), backend_.window());
    }
}

}  // namespace
