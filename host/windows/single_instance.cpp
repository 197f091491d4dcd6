#include "single_instance.h"

#include <cwchar>

#include "win32_window.h"

namespace {

constexpr const wchar_t* kProfileProperty = L"VeltrinDelivery.Profile";

struct Search {
    const std::wstring* tag;
    HWND found = nullptr;
};

BOOL CALLBACK FindProfileWindow(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    wchar_t className[64] = {};
    if (!GetClassNameW(window, className, 64) || std::wcscmp(className, kWindowClassName) != 0) return TRUE;
    // The mark is an atom of the tag's text, set by the first instance on its own window.
    const ATOM atom = GlobalFindAtomW(search->tag->c_str());
    if (atom && GetPropW(window, kProfileProperty) == reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(atom))) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

std::wstring SingleInstance::Tag(const std::wstring& profile) {
    // Case does not tell two Windows paths apart: one profile, one tag.
    std::wstring folded = profile;
    CharLowerBuffW(folded.data(), static_cast<DWORD>(folded.size()));
    unsigned long long hash = 1469598103934665603ull;  // FNV-1a over the UTF-16 units
    for (wchar_t unit : folded) {
        hash ^= static_cast<unsigned short>(unit);
        hash *= 1099511628211ull;
    }
    wchar_t text[64];
    std::swprintf(text, 64, L"VeltrinDelivery.%016llx", hash);
    return text;
}

SingleInstance::SingleInstance(const std::wstring& profile) : tag(Tag(profile)) {
    // In the session's own namespace: another user's session is another desktop.
    mutex = CreateMutexW(nullptr, FALSE, (L"Local\\" + tag).c_str());
    if (mutex && GetLastError() == ERROR_ALREADY_EXISTS) {
        first = false;
        HandOver();
    }
}

SingleInstance::~SingleInstance() {
    if (mutex) CloseHandle(mutex);
}

UINT SingleInstance::ShowMessage() {
    static const UINT message = RegisterWindowMessageW(L"VeltrinDelivery.ShowWindow");
    return message;
}

void SingleInstance::Adopt(HWND window) const {
    const ATOM atom = GlobalAddAtomW(tag.c_str());
    if (atom) SetPropW(window, kProfileProperty, reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(atom)));
}

void SingleInstance::ShowWindowAgain(HWND window) {
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
}

void SingleInstance::HandOver() const {
    // The first instance may still be making its window: it is looked for a little while.
    Search search{&tag};
    for (int attempt = 0; attempt < 100 && !search.found; ++attempt) {
        EnumWindows(&FindProfileWindow, reinterpret_cast<LPARAM>(&search));
        if (!search.found) Sleep(50);
    }
    if (!search.found) return;
    DWORD process = 0;
    GetWindowThreadProcessId(search.found, &process);
    // Only the process the user just started may hand the foreground on.
    if (process) AllowSetForegroundWindow(process);
    PostMessageW(search.found, ShowMessage(), 0, 0);
}
