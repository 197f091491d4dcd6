#pragma once

// Starting the built executable from a test and watching its top-level window from outside,
// as the user's desktop would see it.

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>

// One of the test bundles (product, recording, broken: a Windows path), in the folder that
// VELTRIN_TEST_BUNDLES names.
std::wstring testBundle(const wchar_t* name);
std::wstring tempFile(const std::wstring& name);

// Polls until the condition holds or the limit passes; the limit only bounds a hung run.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(60));

class AppProcess {
public:
    // Runs bundle\veltrin_delivery_app.exe with the given text after the program name.
    AppProcess(const std::wstring& bundle, const std::wstring& arguments);
    ~AppProcess();
    AppProcess(const AppProcess&) = delete;
    AppProcess& operator=(const AppProcess&) = delete;

    bool started() const { return info_.hProcess != nullptr; }
    DWORD id() const { return info_.dwProcessId; }
    // The host's top-level window, once it exists.
    HWND window() const;
    // The same window once it is visible, else null.
    HWND shownWindow() const;
    bool running() const;
    // The exit code, waiting for the end; STILL_ACTIVE when the process outlived the wait.
    DWORD exitCode(std::chrono::milliseconds limit = std::chrono::seconds(60)) const;
    // Closes the window as the user would and returns the exit code.
    DWORD close();

private:
    PROCESS_INFORMATION info_{};
};

RECT windowRect(HWND window);

// Clicks the engine's view (the top-level window's child) at a point of its client area, as the
// mouse would: it moves there, goes down and comes up. False when the window has no view.
bool clickView(HWND top, POINT at);
