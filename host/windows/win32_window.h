#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// The host's top-level window: one Windows window of the host's own class, created at a
// position and size in logical pixels scaled for its monitor, bound to this object so every
// message reaches HandleMessage, with one child content window filling the client area.
class Win32Window {
public:
    // Logical pixels (1/96 inch).
    struct Point {
        std::int32_t x;
        std::int32_t y;
    };
    struct Size {
        std::int32_t width;
        std::int32_t height;
    };

    Win32Window();
    virtual ~Win32Window();
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    bool Create(const std::wstring& title, const Point& origin, const Size& size);
    bool Show();
    void Destroy();
    void EmbedContent(HWND content);
    void SetQuitWhenDestroyed(bool value);
    RECT ClientArea();

    HWND GetHandle() const { return windowHandle; }

protected:
    virtual LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    virtual bool OnCreate();
    virtual void OnDestroy();

private:
    static LRESULT CALLBACK WindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    bool quitWhenDestroyed = false;
    HWND windowHandle = nullptr;
    HWND contentWindow = nullptr;
};

// The host's window class name; unique within the process.
inline constexpr wchar_t kWindowClassName[] = L"VELTRIN_DELIVERY_WINDOW";

// The number of Win32Window objects alive now.
std::int32_t LiveWindowCount();

// Gives the title bar the light or dark look the user chose for applications.
void ApplyTitleBarTheme(HWND window);
