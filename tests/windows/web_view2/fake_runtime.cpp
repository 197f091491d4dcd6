// A test-only stand-in for the WebView2 runtime: the SDK's real loader finds it through
// WEBVIEW2_BROWSER_EXECUTABLE_FOLDER (as <folder>\EBWebView\x64\EmbeddedBrowserWebView.dll) and
// calls its one export. Its controller is a real child window painted in one known colour; it
// writes what the application asked of it to the file named by VELTRIN_FAKE_RUNTIME_LOG, and
// takes commands from a test through WM_COPYDATA sent to that child window:
//   message <source-uri> <json>           a page posts a web message
//   navigation-starting <uri>             a navigation starts
//   navigation-completed                  it ends
//   new-window <uri>                      a page asks for a pop-up
//   download <uri> <proposed-path> <text> the web view starts a download of these bytes
//   process-failed <kind>                 a runtime process fails (COREWEBVIEW2_PROCESS_FAILED_KIND)
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "fake_web_view2.h"

using fakewv2::ComPtr;

namespace {

constexpr wchar_t kPageClass[] = L"VeltrinFakeWebViewPage";
constexpr wchar_t kPostClass[] = L"VeltrinFakeWebViewPost";
constexpr COLORREF kPageColour = RGB(0x7B, 0x1F, 0xA2);
constexpr UINT kCompleteEnvironment = WM_APP + 1;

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

// The part of `text` before the first space, taking it off `text`.
std::wstring word(std::wstring& text) {
    const auto space = text.find(L' ');
    std::wstring w = text.substr(0, space);
    text = space == std::wstring::npos ? std::wstring() : text.substr(space + 1);
    return w;
}

// The one controller of the process (the application makes one web view at a time).
ComPtr<fakewv2::FakeController> current;

void command(std::wstring text) {
    if (!current) return;
    fakewv2::FakeWebView& page = *current->webView;
    auto* sender = static_cast<ICoreWebView2*>(&page);
    const std::wstring verb = word(text);
    log(L"command " + verb);
    if (verb == L"message") {
        const std::wstring source = word(text);
        auto args = ComPtr<fakewv2::WebMessageArgs>::adopt(new fakewv2::WebMessageArgs(source, text));
        page.WebMessageReceived.fire(sender, args.get());
    } else if (verb == L"navigation-starting") {
        auto args = ComPtr<fakewv2::NavigationStartingArgs>::adopt(new fakewv2::NavigationStartingArgs(text));
        page.NavigationStarting.fire(sender, args.get());
    } else if (verb == L"navigation-completed") {
        auto args = ComPtr<fakewv2::NavigationCompletedArgs>::adopt(
            new fakewv2::NavigationCompletedArgs(TRUE, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN));
        page.NavigationCompleted.fire(sender, args.get());
    } else if (verb == L"new-window") {
        auto args = ComPtr<fakewv2::NewWindowArgs>::adopt(new fakewv2::NewWindowArgs(text));
        page.NewWindowRequested.fire(sender, args.get());
        log(std::wstring(L"new-window handled=") + (args->handled ? L"1" : L"0"));
    } else if (verb == L"download") {
        const std::wstring uri = word(text);
        const std::wstring proposed = word(text);
        const std::string bytes = utf8(text);
        auto op = ComPtr<fakewv2::DownloadOperation>::adopt(new fakewv2::DownloadOperation(uri));
        auto args = ComPtr<fakewv2::DownloadStartingArgs>::adopt(new fakewv2::DownloadStartingArgs(op, proposed));
        fakewv2::DownloadStartingArgs* raw = args.get();
        // The runtime goes on once the handler's deferral completes: then it writes or gives up.
        args->deferral->onComplete = [raw, bytes] {
            auto keep = ComPtr<fakewv2::DownloadStartingArgs>::retain(raw);
            log(std::wstring(L"download handled=") + (raw->handled ? L"1" : L"0") + L" cancel=" +
                (raw->cancel ? L"1" : L"0") + L" path=" + raw->resultPath);
            if (raw->cancel) return;
            auto operation = raw->operation;
            operation->finish(bytes);
        };
        page.DownloadStarting.fire(sender, args.get());
    } else if (verb == L"process-failed") {
        auto kind = static_cast<COREWEBVIEW2_PROCESS_FAILED_KIND>(_wtoi(text.c_str()));
        auto args = ComPtr<fakewv2::ProcessFailedArgs>::adopt(new fakewv2::ProcessFailedArgs(kind));
        page.ProcessFailed.fire(sender, args.get());
    }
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
        case WM_COPYDATA: {
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            if (!data || !data->lpData) return FALSE;
            std::wstring text(static_cast<const wchar_t*>(data->lpData), data->cbData / sizeof(wchar_t));
            while (!text.empty() && text.back() == L'\0') text.pop_back();
            command(std::move(text));
            return TRUE;
        }
        default:
            return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

void giveWindow(fakewv2::FakeController& controller) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = pageProcedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kPageClass;
    RegisterClassW(&wc);
    controller.window = CreateWindowExW(0, kPageClass, L"", WS_CHILD, 0, 0, 0, 0, controller.parent, nullptr,
                                        GetModuleHandleW(nullptr), nullptr);
    controller.webView->record = [](const std::wstring& kind, const std::wstring& text) { log(kind + L" " + text); };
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
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kPostClass;
    RegisterClassW(&wc);
    HWND post =
        CreateWindowExW(0, kPostClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!post) return HRESULT_FROM_WIN32(GetLastError());
    handler->AddRef();
    PostMessageW(post, kCompleteEnvironment, 0, reinterpret_cast<LPARAM>(handler));
    return S_OK;
}
