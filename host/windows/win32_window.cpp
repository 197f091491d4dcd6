#include "win32_window.h"

#include <dwmapi.h>

#include "engine/host_api.h"
#include "engine/windows/handles.h"
#include "single_instance.h"

namespace {

// Objects alive now; the class is unregistered only when none is left.
std::int32_t liveWindowCount = 0;

// Made on first use and never freed, so that it outlives every window object, whatever the
// order of static destruction.
class WindowClassRegistration {
public:
    static WindowClassRegistration& Get() {
        static WindowClassRegistration* registration = new WindowClassRegistration();
        return *registration;
    }
    bool classRegistered = false;
};

constexpr UINT kIconResource = 101;
constexpr DWORD kImmersiveDarkMode = 20;  // DWMWA_USE_IMMERSIVE_DARK_MODE

// Scaling of the non-client area exists from Windows 10 1607 on; looked up at run time.
void EnableNonClientScaling(HWND hwnd) {
    const veltrin::win32::UniqueModule user32(LoadLibraryA("User32.dll"));
    using EnableNonClientDpiScalingFn = BOOL(WINAPI*)(HWND);
    auto enable = veltrin::win32::procAddress<EnableNonClientDpiScalingFn>(user32.get(), "EnableNonClientDpiScaling");
    if (enable) enable(hwnd);
}

// WM_SETTINGCHANGE names the changed area in lParam (it may be null); the theme switch is
// announced as "ImmersiveColorSet".
bool IsImmersiveColorSetChange(LPARAM lParam) {
    const auto* area = reinterpret_cast<const wchar_t*>(lParam);
    return area && CompareStringOrdinal(area, -1, L"ImmersiveColorSet", -1, TRUE) == CSTR_EQUAL;
}

std::int32_t Scale(std::int32_t value, double factor) {
    // Truncation toward zero: 12.5 becomes 12.
    return static_cast<std::int32_t>(static_cast<double>(value) * factor);
}

}  // namespace

std::int32_t LiveWindowCount() { return liveWindowCount; }

Win32Window::Win32Window() { ++liveWindowCount; }

Win32Window::~Win32Window() {
    --liveWindowCount;
    Destroy();
}

bool Win32Window::Create(const std::wstring& title, const Point& origin, const Size& size) {
    Destroy();

    auto& registration = WindowClassRegistration::Get();
    HINSTANCE module = GetModuleHandleW(nullptr);
    if (!registration.classRegistered) {
        WNDCLASSW windowClass{};
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = &Win32Window::WindowProcedure;
        windowClass.cbClsExtra = 0;
        windowClass.cbWndExtra = 0;
        windowClass.hInstance = module;
        windowClass.hIcon = LoadIconW(module, MAKEINTRESOURCEW(kIconResource));
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = nullptr;
        windowClass.lpszMenuName = nullptr;
        windowClass.lpszClassName = kWindowClassName;
        RegisterClassW(&windowClass);
        // Set whatever the call returned: a failed registration shows as a failed window.
        registration.classRegistered = true;
    }

    HMONITOR monitor = MonitorFromPoint(POINT{origin.x, origin.y}, MONITOR_DEFAULTTONEAREST);
    const unsigned dpi = veltrin::engineMonitorDpi(monitor);
    const double scaleFactor = dpi / 96.0;

    HWND window = CreateWindowExW(0, kWindowClassName, title.c_str(), WS_OVERLAPPEDWINDOW, Scale(origin.x, scaleFactor),
                                  Scale(origin.y, scaleFactor), Scale(size.width, scaleFactor),
                                  Scale(size.height, scaleFactor), nullptr, nullptr, module, this);
    if (!window) return false;

    ApplyTitleBarTheme(window);
    return OnCreate();
}

bool Win32Window::Show() { return ShowWindow(windowHandle, SW_SHOWNORMAL) != 0; }

void Win32Window::Destroy() {
    OnDestroy();
    if (windowHandle) {
        // Sends WM_DESTROY at once: its handling below runs inside this call.
        DestroyWindow(windowHandle);
        windowHandle = nullptr;
    }
    if (liveWindowCount == 0) {
        UnregisterClassW(kWindowClassName, GetModuleHandleW(nullptr));
        WindowClassRegistration::Get().classRegistered = false;
    }
}

void Win32Window::EmbedContent(HWND content) {
    contentWindow = content;
    SetParent(content, windowHandle);
    RECT frame{};
    GetClientRect(windowHandle, &frame);
    MoveWindow(content, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
    SetFocus(contentWindow);
}

void Win32Window::SetQuitWhenDestroyed(bool value) { quitWhenDestroyed = value; }

RECT Win32Window::ClientArea() {
    RECT frame{};
    GetClientRect(windowHandle, &frame);
    return frame;
}

bool Win32Window::OnCreate() { return true; }

void Win32Window::OnDestroy() {}

LRESULT Win32Window::HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // A later start of the program asks this window to show itself.
    if (message == SingleInstance::ShowMessage()) {
        SingleInstance::ShowWindowAgain(hwnd);
        return 0;
    }
    switch (message) {
        case WM_DESTROY:
            windowHandle = nullptr;
            Destroy();
            if (quitWhenDestroyed) PostQuitMessage(0);
            return 0;

        case WM_SIZE: {
            RECT frame{};
            GetClientRect(windowHandle, &frame);
            if (contentWindow) {
                MoveWindow(contentWindow, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
                           TRUE);
            }
            return 0;
        }

        case WM_ACTIVATE:
            // On deactivation too: the content keeps the focus for when the window comes back.
            if (contentWindow) SetFocus(contentWindow);
            return 0;

        case WM_DPICHANGED: {
            auto* suggested = reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }

        case WM_DWMCOLORIZATIONCOLORCHANGED:
            ApplyTitleBarTheme(hwnd);
            return 0;

        case WM_SETTINGCHANGE:
            // A switch between light and dark apps arrives only as this broadcast, named by
            // lParam; every other setting change keeps the default handling.
            if (IsImmersiveColorSetChange(lParam)) {
                ApplyTitleBarTheme(hwnd);
                return 0;
            }
            break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK Win32Window::WindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* window = static_cast<Win32Window*>(create->lpCreateParams);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
        EnableNonClientScaling(hwnd);
        window->windowHandle = hwnd;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    if (auto* window = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))) {
        return window->HandleMessage(hwnd, message, wParam, lParam);
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void ApplyTitleBarTheme(HWND window) {
    DWORD lightTheme = 0;
    DWORD size = sizeof(lightTheme);
    LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &lightTheme, &size);
    if (status != ERROR_SUCCESS) return;
    BOOL dark = lightTheme == 0 ? TRUE : FALSE;
    DwmSetWindowAttribute(window, kImmersiveDarkMode, &dark, sizeof(dark));
}
