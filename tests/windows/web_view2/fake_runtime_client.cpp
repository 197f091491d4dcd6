/*
 * Finds the fake runtime's page window by class name, sends it text commands through WM_COPYDATA
 * and reads its answers from the log file. Sending blocks until the page window has handled the
 * command, so state() can read the log straight afterwards without polling.
 */
#include "fake_runtime_client.h"

#include "app_process.h"

FakeRuntimeEnvironment::FakeRuntimeEnvironment(const std::filesystem::path& log)
    : folder_(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER",
              veltrin::testkit::environmentVariable(L"VELTRIN_FAKE_RUNTIME_DIR")),
      log_(L"VELTRIN_FAKE_RUNTIME_LOG", log.wstring()) {}

HWND fakeRuntimePage(HWND top) {
    struct Search {
        HWND found = nullptr;
    } search;
    // EnumChildWindows also visits nested children, so the page is found at any depth; returning
    // FALSE stops at the first match.
    EnumChildWindows(
        top,
        [](HWND child, LPARAM data) -> BOOL {
            wchar_t name[64] = {};
            GetClassNameW(child, name, 64);
            if (std::wstring(name) != L"VeltrinFakeWebViewPage") return TRUE;
            reinterpret_cast<Search*>(data)->found = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool sendToFakeRuntime(HWND top, const std::wstring& command) {
    HWND page = fakeRuntimePage(top);
    if (!page) return false;
    // The size is in bytes and includes the terminator: "state" gives (5 + 1) * 2 = 12.
    COPYDATASTRUCT data{1, static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)),
                        const_cast<wchar_t*>(command.c_str())};
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(page, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 10000,
                               &result) &&
           result;
}

std::string FakeRuntimeLog::text() const { return veltrin::testkit::readFile(path_); }

std::size_t FakeRuntimeLog::count(const std::string& part) const {
    const std::string all = text();
    std::size_t n = 0;
    // Advancing by one character counts overlapping matches too.
    for (auto at = all.find(part); at != std::string::npos; at = all.find(part, at + 1)) ++n;
    return n;
}

bool FakeRuntimeLog::waitFor(const std::string& part) const {
    return waitUntil([&] { return text().find(part) != std::string::npos; });
}

std::string FakeRuntimeLog::state(HWND top) const {
    const std::size_t before = count("\nstate ");
    if (!sendToFakeRuntime(top, L"state")) return {};
    const std::string all = text();
    // Exactly one new line must have appeared; otherwise rfind could return an older state.
    if (count("\nstate ") != before + 1) return {};
    const auto at = all.rfind("\nstate ");
    return all.substr(at + 1, all.find('\n', at + 1) - at - 1);
}
