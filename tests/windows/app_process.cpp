/*
 * Runs the built program as a child process and looks at it only through the system: its handles,
 * its top-level window and posted messages. The constructor fills the process information that the
 * other methods work from, and a failed start leaves it zeroed. The window is searched for afresh
 * on each call, since it appears some time after the start; callers can poll for it with
 * waitUntil.
 */
#include "app_process.h"

#include <cmath>
#include <thread>

#include "win32_window.h"
#include "windows_test_environment.h"

std::wstring testBundle(const wchar_t* name) {
    return veltrin::testkit::environmentVariable(L"VELTRIN_TEST_BUNDLES") + L"\\" + name;
}

std::wstring tempFile(const std::wstring& name) {
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    std::wstring path = std::wstring(folder) + L"veltrin-" + std::to_wstring(GetCurrentProcessId()) + L"-" + name;
    // A leftover of the same name goes first, so a file found here later was written during this
    // test.
    DeleteFileW(path.c_str());
    return path;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    // The condition is looked at before the clock, so it is tried at least once even with a limit
    // of zero.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        // The pause between two looks at the condition, not a wait for anything.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

AppProcess::AppProcess(const std::wstring& bundle, const std::wstring& arguments) {
    const std::wstring program = bundle + L"\\veltrin_delivery_app.exe";
    std::wstring commandLine = L"\"" + program + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, bundle.c_str(),
                        &startup, &info_)) {
        // A null process handle is the mark of a failed start that started(), running(),
        // exitCode() and the destructor test.
        info_ = {};
    }
}

AppProcess::~AppProcess() {
    if (!info_.hProcess) return;
    if (running()) {
        TerminateProcess(info_.hProcess, 99);
        // TerminateProcess returns before the process is gone; the wait lets it release its files
        // first.
        WaitForSingleObject(info_.hProcess, 10000);
    }
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
}

namespace {
struct Search {
    DWORD process;
    HWND found;
};
BOOL CALLBACK matchWindow(HWND hwnd, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(hwnd, &owner);
    wchar_t name[128] = {};
    GetClassNameW(hwnd, name, 128);
    if (owner == search->process && std::wstring(name) == kWindowClassName) {
        search->found = hwnd;
        // FALSE ends the enumeration at the first match; with no match, found stays null.
        return FALSE;
    }
    return TRUE;
}
}  // namespace

HWND AppProcess::window() const {
    Search search{info_.dwProcessId, nullptr};
    EnumWindows(&matchWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND AppProcess::shownWindow() const {
    HWND hwnd = window();
    return hwnd && IsWindowVisible(hwnd) ? hwnd : nullptr;
}

// A wait of zero only asks: a process handle is signalled once the process has ended, so a timeout
// means it still runs.
bool AppProcess::running() const { return info_.hProcess && WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT; }

DWORD AppProcess::exitCode(std::chrono::milliseconds limit) const {
    if (!info_.hProcess) return STILL_ACTIVE;
    WaitForSingleObject(info_.hProcess, static_cast<DWORD>(limit.count()));
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(info_.hProcess, &code);
    return code;
}

DWORD AppProcess::close() {
    HWND hwnd = window();
    // Posted, not sent, so a busy window cannot block the test here.
    if (hwnd) PostMessageW(hwnd, WM_CLOSE, 0, 0);
    return exitCode();
}

bool clickView(HWND top, POINT at) {
    HWND view = GetWindow(top, GW_CHILD);
    if (!view) return false;
    const LPARAM where = MAKELPARAM(at.x, at.y);
    PostMessageW(view, WM_MOUSEMOVE, 0, where);
    PostMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON, where);
    PostMessageW(view, WM_LBUTTONUP, 0, where);
    return true;
}

RECT windowRect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}
