// A test-only stand-in for the WebView2 runtime, driven by the SDK's real loader and scripted by
// a test.
//
// Finding it: the loader reads WEBVIEW2_BROWSER_EXECUTABLE_FOLDER, loads
// <folder>\EBWebView\x64\EmbeddedBrowserWebView.dll by its full path and calls its export
// CreateWebViewEnvironmentWithOptionsInternal. The DLL's own imports are then looked up from the
// program's folder and PATH, not from EBWebView\x64, so it is linked without the compiler's
// shared runtime; it carries a version resource for GetAvailableCoreWebView2BrowserVersionString.
//
// What it shows: the controller's page area is a real child window of the product's view,
// painted in one colour (0x7B1FA2), that follows put_Bounds and put_IsVisible and takes the focus
// when clicked or when the product calls MoveFocus.
//
// What it tells: each line it appends to the UTF-8 file named by VELTRIN_FAKE_RUNTIME_LOG:
//   environment <user-data-folder>    the loader started the runtime
//   controller                        a controller (and its page window) was made
//   script <source>                   AddScriptToExecuteOnDocumentCreated (line breaks as spaces)
//   navigate <uri>                    Navigate; a Navigate to about:blank also starts that
//                                     navigation (navigation-starting, below) from the message
//                                     loop: no page of the fake asks before it is left
//   command <verb>                    a command arrived (before it runs)
//   ...                               the results the commands below name
//
// How a test drives it: it sends WM_COPYDATA to the page window (window class
// VeltrinFakeWebViewPage, a child of the product's view) with a UTF-16 text "<verb> <arguments>";
// SendMessage answers TRUE once the command ran and FALSE for an unknown verb or bad arguments.
// Events are raised synchronously on the product's UI thread, as the runtime raises them.
//   message <source-uri> <json>          a page posts a web message
//   navigation-starting <uri>            a navigation starts; logs "navigation-starting cancel=0|1";
//                                        when not cancelled the page's Source becomes <uri>
//   click-navigation <uri>               the same, started by a person (IsUserInitiated)
//   navigation-completed [<status>]      it ends: without a status it succeeded, otherwise it
//                                        failed with that COREWEBVIEW2_WEB_ERROR_STATUS number
//   new-window <uri>                     a page asks for a pop-up; logs "new-window handled=0|1"
//   download <uri> <proposed-path> <bytes...>
//                                        the web view starts a download; once the handler's
//                                        deferral completes it logs "download handled=0|1
//                                        cancel=0|1 path=<result path>" and, unless cancelled,
//                                        writes the bytes there and reports completion
//   download-interrupted <uri> <proposed-path>
//                                        as download, but the transfer breaks off (network
//                                        failure) after a partial file was written
//   process-failed <kind>                a runtime process fails (COREWEBVIEW2_PROCESS_FAILED_KIND)
//   move-focus <reason>                  the page hands focus back (COREWEBVIEW2_MOVE_FOCUS_REASON);
//                                        logs "move-focus handled=0|1"
//   can-go-back <0|1>                    what get_CanGoBack answers from now on
//   key <virtual-key> [ctrl] [alt] [shift]
//                                        a key is pressed in the page (a decimal VK_ code): the
//                                        controller's AcceleratorKeyPressed, with the modifiers
//                                        held in the thread's keyboard state while it runs, as
//                                        they are when the runtime asks; logs "key handled=0|1"
//   state                                logs "state source=<uri> reloads=<n> backs=<n>
//                                        visible=0|1 bounds=<l>,<t>,<r>,<b> focus-moves=<n>
//                                        parent-moves=<n> zoom=<factor>" (what the product
//                                        asked of the view)
// A test waits for a line in the log rather than for a time; fake_runtime_client.h is its side.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>

#include "fake_web_view2.h"

using fakewv2::ComPtr;

namespace {

constexpr wchar_t kPageClass[] = L"VeltrinFakeWebViewPage";
constexpr wchar_t kPostClass[] = L"VeltrinFakeWebViewPost";
constexpr COLORREF kPageColour = RGB(0x7B, 0x1F, 0xA2);
constexpr UINT kCompleteEnvironment = WM_APP + 1;
// Posted to the page window: the page is left for about:blank.
constexpr UINT kLeavePage = WM_APP + 2;

HINSTANCE ownInstance() {
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ownInstance), &self);
    return self;
}

std::string utf8(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
    return out;
}

void log(const std::wstring& line) {
    wchar_t path[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"VELTRIN_FAKE_RUNTIME_LOG", path, MAX_PATH)) return;
    std::wstring flat = line;
    for (auto& c : flat)
        if (c == L'\n' || c == L'\r') c = L' ';
    if (FILE* f = _wfopen(path, L"ab")) {
        const std::string text = utf8(flat) + "\n";
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }
}

std::wstring flag(BOOL value) { return value ? L"1" : L"0"; }

// The part of `text` before the first space, taking it off `text`.
std::wstring word(std::wstring& text) {
    const auto space = text.find(L' ');
    std::wstring w = text.substr(0, space);
    text = space == std::wstring::npos ? std::wstring() : text.substr(space + 1);
    return w;
}

// A whole decimal number, or false.
bool number(const std::wstring& text, long* out) {
    if (text.empty()) return false;
    wchar_t* end = nullptr;
    *out = std::wcstol(text.c_str(), &end, 10);
    return end && *end == L'\0';
}

// The one controller of the process (the product makes one web view at a time).
ComPtr<fakewv2::FakeController> current;

// Raises a DownloadStarting; `transfer` runs once the handler's deferral completes and the
// download was not cancelled.
bool startDownload(const std::wstring& uri, const std::wstring& proposed,
                   std::function<void(fakewv2::DownloadOperation&)> transfer) {
    fakewv2::FakeWebView& page = *current->webView;
    if (uri.empty() || proposed.empty()) return false;
    auto op = ComPtr<fakewv2::DownloadOperation>::adopt(new fakewv2::DownloadOperation(uri));
    auto args = ComPtr<fakewv2::DownloadStartingArgs>::adopt(new fakewv2::DownloadStartingArgs(op, proposed));
    fakewv2::DownloadStartingArgs* raw = args.get();
    args->deferral->onComplete = [raw, transfer = std::move(transfer)] {
        auto keep = ComPtr<fakewv2::DownloadStartingArgs>::retain(raw);
        log(L"download handled=" + flag(raw->handled) + L" cancel=" + flag(raw->cancel) + L" path=" + raw->resultPath);
        if (!raw->cancel) transfer(*raw->operation);
    };
    page.DownloadStarting.fire(static_cast<ICoreWebView2*>(&page), args.get());
    return true;
}

// Holds the given modifier keys down in the calling thread's keyboard state (where a host's
// GetKeyState looks) and lets them go again.
class HeldModifiers {
public:
    HeldModifiers(bool control, bool alt, bool shift) {
        GetKeyboardState(before_);
        BYTE now[256];
        GetKeyboardState(now);
        auto hold = [&now](std::initializer_list<int> keys, bool down) {
            for (int key : keys) now[key] = down ? 0x80 : 0;
        };
        hold({VK_CONTROL, VK_LCONTROL}, control);
        hold({VK_MENU, VK_LMENU}, alt);
        hold({VK_SHIFT, VK_LSHIFT}, shift);
        SetKeyboardState(now);
    }
    ~HeldModifiers() { SetKeyboardState(before_); }
    HeldModifiers(const HeldModifiers&) = delete;
    HeldModifiers& operator=(const HeldModifiers&) = delete;

private:
    BYTE before_[256] = {};
};

bool pressKey(std::wstring text) {
    long virtualKey = 0;
    if (!number(word(text), &virtualKey) || virtualKey <= 0 || virtualKey > 0xFE) return false;
    bool control = false, alt = false, shift = false;
    for (std::wstring modifier = word(text); !modifier.empty(); modifier = word(text)) {
        if (modifier == L"ctrl")
            control = true;
        else if (modifier == L"alt")
            alt = true;
        else if (modifier == L"shift")
            shift = true;
        else
            return false;
    }
    HeldModifiers held(control, alt, shift);
    // With Alt held, Windows reports the press as a system key.
    auto args = ComPtr<fakewv2::AcceleratorKeyArgs>::adopt(new fakewv2::AcceleratorKeyArgs(
        alt ? COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN : COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN,
        static_cast<UINT>(virtualKey), alt));
    current->AcceleratorKeyPressed.fire(static_cast<ICoreWebView2Controller*>(current.get()), args.get());
    log(L"key handled=" + flag(args->handled));
    return true;
}

std::wstring shortNumber(double value) {
    wchar_t text[32] = {};
    swprintf(text, 32, L"%g", value);
    return text;
}

using Command = std::function<bool(std::wstring arguments)>;

const std::map<std::wstring, Command>& commands() {
    // A navigation of the main frame, started by page code or by a person's click. One to
    // another program's address that goes ahead never leaves the page: the runtime raises its
    // launch event (InitiatingOrigin: the page's origin), launches the program unless that was
    // cancelled (logged as "runtime-launch <uri>"), and ends the navigation as cancelled.
    static const auto startNavigation = [](std::wstring uri, BOOL userInitiated) {
        fakewv2::FakeWebView& page = *current->webView;
        if (uri.empty()) return false;
        const std::wstring scheme = uri.substr(0, uri.find(L':'));
        const bool web = scheme == L"http" || scheme == L"https" || scheme == L"about" || scheme == L"data" ||
                         scheme == L"blob" || scheme == L"javascript";
        // The page's own navigations share the id navigation-completed ends.
        static UINT64 navigationId = 100;
        const UINT64 id = web ? 1 : ++navigationId;
        auto args =
            ComPtr<fakewv2::NavigationStartingArgs>::adopt(new fakewv2::NavigationStartingArgs(uri, id, userInitiated));
        page.NavigationStarting.fire(static_cast<ICoreWebView2*>(&page), args.get());
        log(L"navigation-starting cancel=" + flag(args->cancel));
        if (args->cancel) return true;
        if (web) {
            page.source = uri;
            return true;
        }
        const std::wstring& source = page.source;
        const auto hostEnd = source.find(L'/', source.find(L"//") == std::wstring::npos ? 0 : source.find(L"//") + 2);
        auto launching = ComPtr<fakewv2::LaunchingArgs>::adopt(
            new fakewv2::LaunchingArgs(uri, source.substr(0, hostEnd), userInitiated));
        page.LaunchingExternalUriScheme.fire(static_cast<ICoreWebView2*>(&page), launching.get());
        log(L"launching cancel=" + flag(launching->cancel));
        if (!launching->cancel) log(L"runtime-launch " + uri);
        auto completed = ComPtr<fakewv2::NavigationCompletedArgs>::adopt(
            new fakewv2::NavigationCompletedArgs(FALSE, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, 0, id));
        page.NavigationCompleted.fire(static_cast<ICoreWebView2*>(&page), completed.get());
        return true;
    };
    static const std::map<std::wstring, Command> table{
        {L"message",
         [](std::wstring text) {
             fakewv2::FakeWebView& page = *current->webView;
             const std::wstring source = word(text);
             if (source.empty()) return false;
             auto args = ComPtr<fakewv2::WebMessageArgs>::adopt(new fakewv2::WebMessageArgs(source, text));
             page.WebMessageReceived.fire(static_cast<ICoreWebView2*>(&page), args.get());
             return true;
         }},
        {L"navigation-starting", [](std::wstring uri) { return startNavigation(std::move(uri), FALSE); }},
        {L"click-navigation", [](std::wstring uri) { return startNavigation(std::move(uri), TRUE); }},
        {L"navigation-completed",
         [](std::wstring status) {
             fakewv2::FakeWebView& page = *current->webView;
             long code = 0;
             if (!status.empty() && !number(status, &code)) return false;
             auto args = ComPtr<fakewv2::NavigationCompletedArgs>::adopt(new fakewv2::NavigationCompletedArgs(
                 status.empty() ? TRUE : FALSE, static_cast<COREWEBVIEW2_WEB_ERROR_STATUS>(code)));
             page.NavigationCompleted.fire(static_cast<ICoreWebView2*>(&page), args.get());
             return true;
         }},
        {L"new-window",
         [](std::wstring uri) {
             fakewv2::FakeWebView& page = *current->webView;
             auto args = ComPtr<fakewv2::NewWindowArgs>::adopt(new fakewv2::NewWindowArgs(uri));
             page.NewWindowRequested.fire(static_cast<ICoreWebView2*>(&page), args.get());
             log(L"new-window handled=" + flag(args->handled));
             return true;
         }},
        {L"download",
         [](std::wstring text) {
             const std::wstring uri = word(text);
             const std::wstring proposed = word(text);
             const std::string bytes = utf8(text);
             return startDownload(uri, proposed, [bytes](fakewv2::DownloadOperation& op) { op.finish(bytes); });
         }},
        {L"download-interrupted",
         [](std::wstring text) {
             const std::wstring uri = word(text);
             const std::wstring proposed = word(text);
             return startDownload(uri, proposed, [](fakewv2::DownloadOperation& op) {
                 // The runtime has written part of the file when the connection breaks.
                 if (FILE* f = _wfopen(op.resultPath.c_str(), L"wb")) {
                     fputs("partial", f);
                     fclose(f);
                 }
                 op.interrupt(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NETWORK_FAILED);
             });
         }},
        {L"process-failed",
         [](std::wstring kind) {
             fakewv2::FakeWebView& page = *current->webView;
             long code = 0;
             if (!number(kind, &code)) return false;
             auto args = ComPtr<fakewv2::ProcessFailedArgs>::adopt(
                 new fakewv2::ProcessFailedArgs(static_cast<COREWEBVIEW2_PROCESS_FAILED_KIND>(code)));
             page.ProcessFailed.fire(static_cast<ICoreWebView2*>(&page), args.get());
             return true;
         }},
        {L"move-focus",
         [](std::wstring reason) {
             long code = 0;
             if (!number(reason, &code)) return false;
             auto args = ComPtr<fakewv2::MoveFocusArgs>::adopt(
                 new fakewv2::MoveFocusArgs(static_cast<COREWEBVIEW2_MOVE_FOCUS_REASON>(code)));
             current->MoveFocusRequested.fire(static_cast<ICoreWebView2Controller*>(current.get()), args.get());
             log(L"move-focus handled=" + flag(args->handled));
             return true;
         }},
        {L"can-go-back",
         [](std::wstring value) {
             if (value != L"0" && value != L"1") return false;
             current->webView->canGoBack = value == L"1";
             return true;
         }},
        {L"key", pressKey},
        {L"state",
         [](std::wstring) {
             const fakewv2::FakeWebView& page = *current->webView;
             const RECT& b = current->bounds;
             log(L"state source=" + page.source + L" reloads=" + std::to_wstring(page.reloads) + L" backs=" +
                 std::to_wstring(page.backs) + L" visible=" + flag(current->visible) + L" bounds=" +
                 std::to_wstring(b.left) + L"," + std::to_wstring(b.top) + L"," + std::to_wstring(b.right) + L"," +
                 std::to_wstring(b.bottom) + L" focus-moves=" + std::to_wstring(current->focusMoves) +
                 L" parent-moves=" + std::to_wstring(current->parentMoves) + L" zoom=" +
                 shortNumber(current->zoomFactor));
             return true;
         }},
    };
    return table;
}

bool command(std::wstring text) {
    if (!current) return false;
    const std::wstring verb = word(text);
    const auto found = commands().find(verb);
    log(L"command " + verb);
    if (found == commands().end()) {
        log(L"unknown command " + verb);
        return false;
    }
    if (!found->second(std::move(text))) {
        log(L"bad arguments for " + verb);
        return false;
    }
    return true;
}

LRESULT CALLBACK pageProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            HBRUSH brush = CreateSolidBrush(kPageColour);
            RECT client;
            GetClientRect(hwnd, &client);
            FillRect(dc, &client, brush);
            DeleteObject(brush);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case kLeavePage:
            // The fake's pages have no beforeunload handler: leaving one goes ahead, and its
            // navigation starts from the message loop, after Navigate returned.
            command(L"navigation-starting about:blank");
            return 0;
        case WM_LBUTTONDOWN:
            // A click in the page gives it the keyboard, as the runtime's own window does.
            SetFocus(hwnd);
            return 0;
        case WM_COPYDATA: {
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            if (!data || !data->lpData) return FALSE;
            std::wstring text(static_cast<const wchar_t*>(data->lpData), data->cbData / sizeof(wchar_t));
            while (!text.empty() && text.back() == L'\0') text.pop_back();
            return command(std::move(text)) ? TRUE : FALSE;
        }
        default:
            return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

void giveWindow(fakewv2::FakeController& controller) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = pageProcedure;
    wc.hInstance = ownInstance();
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kPageClass;
    RegisterClassW(&wc);  // fails harmlessly when a second controller registers it again
    controller.window =
        CreateWindowExW(0, kPageClass, L"", WS_CHILD, 0, 0, 0, 0, controller.parent, nullptr, ownInstance(), nullptr);
    controller.webView->record = [window = controller.window](const std::wstring& kind, const std::wstring& text) {
        log(kind + L" " + text);
        // Leaving the page for a blank one (what the product does to close) starts at once.
        if (kind == L"navigate" && text == L"about:blank") PostMessageW(window, kLeavePage, 0, 0);
    };
    current = ComPtr<fakewv2::FakeController>::retain(&controller);
    log(L"controller");
}

// Completion handlers are called later from the message loop, as the runtime does.
LRESULT CALLBACK postProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kCompleteEnvironment) return DefWindowProcW(hwnd, message, wParam, lParam);
    auto* handler = reinterpret_cast<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*>(lParam);
    auto environment = ComPtr<fakewv2::FakeEnvironment>::adopt(new fakewv2::FakeEnvironment);
    environment->onCreate = giveWindow;
    handler->Invoke(S_OK, environment.get());
    handler->Release();
    DestroyWindow(hwnd);
    return 0;
}

}  // namespace

// The runtime's side of the loader's CreateCoreWebView2EnvironmentWithOptions.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE
    CreateWebViewEnvironmentWithOptionsInternal(int, int, PCWSTR userDataFolder, IUnknown*,
                                                ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    if (!handler) return E_POINTER;
    log(std::wstring(L"environment ") + (userDataFolder ? userDataFolder : L"(none)"));
    WNDCLASSW wc{};
    wc.lpfnWndProc = postProcedure;
    wc.hInstance = ownInstance();
    wc.lpszClassName = kPostClass;
    RegisterClassW(&wc);
    HWND post = CreateWindowExW(0, kPostClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, ownInstance(), nullptr);
    if (!post) return HRESULT_FROM_WIN32(GetLastError());
    handler->AddRef();
    PostMessageW(post, kCompleteEnvironment, 0, reinterpret_cast<LPARAM>(handler));
    return S_OK;
}
