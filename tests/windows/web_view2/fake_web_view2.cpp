/*
 * Implements the fake objects' behaviour beyond plain field access: downloads, navigation,
 * scripts, find, zoom, window handling and controller creation. A host call updates public state
 * first and only then calls completion handlers or fires events, synchronously on the caller's
 * stack, so a handler reads the new values. Where a flag such as holdScripts, busy, holdStarts or
 * holdController is set, the handler is stored instead, and completeScripts, answerAgain,
 * completeStarts or completeController releases it later.
 */
#include "fake_web_view2.h"

#include <cwctype>
#include <fstream>

namespace fakewv2 {

// The extra element holds the terminator. Returns null when the allocation fails; text past an
// embedded null is not copied.
LPWSTR coTaskCopy(const std::wstring& text) {
    auto* out = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    if (out) wcscpy(out, text.c_str());
    return out;
}

bool DownloadOperation::finish(const std::string& bytes) {
    std::ofstream file(resultPath.c_str(), std::ios::binary);
    file << bytes;
    // Closing flushes the buffer, so a write error that appears only then is still seen by the
    // check below.
    file.close();
    if (!file) {
        interrupt(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_FAILED);
        return false;
    }
    state = COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED;
    stateChanged.fire(static_cast<ICoreWebView2DownloadOperation*>(this), static_cast<IUnknown*>(nullptr));
    return true;
}

void DownloadOperation::interrupt(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON why) {
    // Cancelling a download that has already ended keeps its state and reason and raises no event.
    if (state != COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS) return;
    state = COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED;
    reason = why;
    stateChanged.fire(static_cast<ICoreWebView2DownloadOperation*>(this), static_cast<IUnknown*>(nullptr));
}

DownloadStartingArgs::DownloadStartingArgs(ComPtr<DownloadOperation> op, std::wstring proposedPath)
    : operation(std::move(op)), deferral(ComPtr<Deferral>::adopt(new Deferral)), resultPath(std::move(proposedPath)) {
    // Copied from the member, because proposedPath has already been moved from.
    operation->resultPath = resultPath;
}

HRESULT DownloadStartingArgs::get_DownloadOperation(ICoreWebView2DownloadOperation** out) {
    operation->AddRef();
    *out = operation.get();
    return S_OK;
}

HRESULT DownloadStartingArgs::put_ResultFilePath(LPCWSTR value) {
    if (!value) return E_INVALIDARG;
    resultPath = value;
    // finish writes to the operation's copy of the path, so both copies must change together.
    operation->resultPath = value;
    return S_OK;
}

HRESULT DownloadStartingArgs::GetDeferral(ICoreWebView2Deferral** out) {
    deferral->AddRef();
    *out = deferral.get();
    return S_OK;
}

HRESULT FakeWebView::Navigate(LPCWSTR uri) {
    if (!uri) return E_INVALIDARG;
    navigated.emplace_back(uri);
    source = uri;
    if (record) record(L"navigate", uri);
    return S_OK;
}

HRESULT FakeWebView::AddScriptToExecuteOnDocumentCreated(
    LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) {
    scripts.emplace_back(script ? script : L"");
    if (record) record(L"script", scripts.back());
    auto kept = ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>::retain(handler);
    if (holdScripts)
        heldScripts.push_back(std::move(kept));
    else if (kept)
        kept->Invoke(S_OK, L"script-id");
    return S_OK;
}

HRESULT FakeWebView::RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) {
    removedScripts.emplace_back(id ? id : L"");
    return S_OK;
}

HRESULT FakeWebView::get_Settings(ICoreWebView2Settings** out) {
    settings->AddRef();
    *out = settings.get();
    return S_OK;
}

HRESULT FakeWebView::ShowPrintUI(COREWEBVIEW2_PRINT_DIALOG_KIND kind) {
    if (FAILED(printResult)) return printResult;
    printDialogs.push_back(kind);
    return S_OK;
}

HRESULT FakeWebView::ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) {
    // Recorded even while busy; the text is never run, and a call without a handler leaves only
    // this record.
    executed.emplace_back(script ? script : L"");
    if (handler && busy)
        waitingExecutions.push_back(ComPtr<ICoreWebView2ExecuteScriptCompletedHandler>::retain(handler));
    else if (handler)
        handler->Invoke(S_OK, scriptResult.c_str());
    return S_OK;
}

void FakeWebView::answerAgain() {
    // Cleared first, so a script executed from one of these handlers completes at once instead of
    // waiting.
    busy = false;
    auto waiting = std::move(waitingExecutions);
    waitingExecutions.clear();
    for (auto& h : waiting) h->Invoke(S_OK, L"0");
}

void FakeWebView::completeScripts(HRESULT result) {
    // holdScripts stays as it is, so a handler that adds another script appends to the emptied
    // member, not to the list being walked.
    auto held = std::move(heldScripts);
    heldScripts.clear();
    for (auto& h : held) h->Invoke(result, SUCCEEDED(result) ? L"script-id" : nullptr);
}

HRESULT FakeFind::Start(ICoreWebView2FindOptions* options, ICoreWebView2FindStartCompletedHandler* handler) {
    if (!options) return E_INVALIDARG;
    ++starts;
    LPWSTR asked = nullptr;
    // The getter hands over an allocated string; if it leaves null, the term is empty and no
    // search begins.
    options->get_FindTerm(&asked);
    term = asked ? asked : L"";
    CoTaskMemFree(asked);
    options->get_IsCaseSensitive(&caseSensitive);
    options->get_ShouldHighlightAllMatches(&highlightAll);
    options->get_SuppressDefaultFindDialog(&suppressDialog);
    // The search before ends here; its start, if still held, completes all the same.
    searching = !term.empty();
    // count reads term and caseSensitive, so both must be set before it.
    matches = count();
    active = matches > 0 ? 1 : -1;
    auto kept = ComPtr<ICoreWebView2FindStartCompletedHandler>::retain(handler);
    // While held, the new count and active match can already be read; only the completion and the
    // events wait.
    if (holdStarts) {
        heldStarts.push_back(std::move(kept));
        return S_OK;
    }
    if (kept) kept->Invoke(S_OK);
    raise();
    return S_OK;
}

void FakeFind::completeStarts() {
    auto held = std::move(heldStarts);
    heldStarts.clear();
    for (auto& h : held) h->Invoke(S_OK);
    raise();
}

void FakeFind::raise() {
    MatchCountChanged.fire(static_cast<ICoreWebView2Find*>(this), static_cast<IUnknown*>(nullptr));
    ActiveMatchIndexChanged.fire(static_cast<ICoreWebView2Find*>(this), static_cast<IUnknown*>(nullptr));
}

INT32 FakeFind::count() const {
    // Besides meaning no search, an empty needle would be found at the same place forever in the
    // loop below.
    if (term.empty()) return 0;
    auto fold = [this](std::wstring s) {
        if (!caseSensitive)
            for (auto& c : s) c = static_cast<wchar_t>(towlower(c));
        return s;
    };
    const std::wstring haystack = fold(text), needle = fold(term);
    INT32 n = 0;
    // Stepping by the needle's length skips overlaps: "aa" in "aaaa" is found at 0 and 2, giving
    // 2.
    for (auto at = haystack.find(needle); at != std::wstring::npos; at = haystack.find(needle, at + needle.size())) ++n;
    return n;
}

HRESULT FakeFind::move(int step) {
    if (!searching || matches <= 0) return S_OK;
    const INT32 was = active;
    // Works from 0 and adds matches to keep the dividend from going negative. With 3 matches, next
    // from 3 gives 6 % 3 + 1 = 1, and previous from 1 gives 2 % 3 + 1 = 3.
    active = (active - 1 + step + matches) % matches + 1;
    if (active != was)
        ActiveMatchIndexChanged.fire(static_cast<ICoreWebView2Find*>(this), static_cast<IUnknown*>(nullptr));
    return S_OK;
}

void FakeFind::changeText(std::wstring now) {
    text = std::move(now);
    if (!searching) return;
    const INT32 was = active;
    matches = count();
    // With match 3 active, a drop to 2 matches gives 2; from -1, new matches give 1.
    active = matches == 0 ? -1 : active < 1 ? 1 : active > matches ? matches : active;
    MatchCountChanged.fire(static_cast<ICoreWebView2Find*>(this), static_cast<IUnknown*>(nullptr));
    if (active != was)
        ActiveMatchIndexChanged.fire(static_cast<ICoreWebView2Find*>(this), static_cast<IUnknown*>(nullptr));
}

HRESULT FakeController::get_CoreWebView2(ICoreWebView2** out) {
    if (!webView) return *out = nullptr, E_FAIL;
    webView->AddRef();
    *out = webView.get();
    return S_OK;
}

HRESULT FakeController::put_Bounds(RECT value) {
    bounds = value;
    // RECT holds edges while SetWindowPos takes a size: left 10 and right 110 give a width of 100.
    if (window)
        SetWindowPos(window, nullptr, value.left, value.top, value.right - value.left, value.bottom - value.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    return S_OK;
}

HRESULT FakeController::put_ZoomFactor(double value) {
    // Written as a negation so that NaN is refused too.
    if (!(value > 0)) return E_INVALIDARG;
    // The runtime keeps a page's zoom within bounds of its own.
    const double was = zoomFactor;
    zoomFactor = value < 0.25 ? 0.25 : value > 5.0 ? 5.0 : value;
    if (zoomFactor != was)
        ZoomFactorChanged.fire(static_cast<ICoreWebView2Controller*>(this), static_cast<IUnknown*>(nullptr));
    return S_OK;
}

void FakeController::dropZoom(double to) {
    zoomFactor = to;
    ZoomFactorChanged.fire(static_cast<ICoreWebView2Controller*>(this), static_cast<IUnknown*>(nullptr));
}

HRESULT FakeController::put_IsVisible(BOOL value) {
    visible = value;
    if (window) ShowWindow(window, value ? SW_SHOWNA : SW_HIDE);
    return S_OK;
}

HRESULT FakeController::MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON) {
    ++focusMoves;
    if (window) SetFocus(window);
    return S_OK;
}

HRESULT FakeController::Close() {
    closed = true;
    if (window) DestroyWindow(window);
    // Later calls then skip the window, and a second Close destroys nothing.
    window = nullptr;
    return S_OK;
}

HRESULT FakeController::put_DefaultBackgroundColor(COREWEBVIEW2_COLOR value) {
    // The runtime refuses colours that are neither opaque nor fully transparent.
    if (value.A != 0 && value.A != 255) return E_INVALIDARG;
    background = value;
    return S_OK;
}

HRESULT FakeEnvironment::CreateCoreWebView2Controller(HWND parentWindow,
                                                      ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* h) {
    parent = parentWindow;
    if (FAILED(callResult)) return callResult;
    held = ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::retain(h);
    if (!holdController) completeController(controllerResult);
    return S_OK;
}

void FakeEnvironment::completeController(HRESULT result) {
    // Taking the handler out makes a second call do nothing, and frees the slot for a creation
    // started from the handler.
    auto handler = std::move(held);
    held.reset();
    if (!handler) return;
    if (FAILED(result)) {
        handler->Invoke(result, nullptr);
        return;
    }
    controller = ComPtr<FakeController>::adopt(new FakeController(ComPtr<FakeWebView>::adopt(new FakeWebView)));
    controller->parent = parent;
    // Runs before the handover, so the handler finds whatever it set up, such as the window.
    if (onCreate) onCreate(*controller);
    handler->Invoke(S_OK, controller.get());
}

}  // namespace fakewv2
