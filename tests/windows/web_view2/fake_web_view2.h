/*
 * Models a small tree of COM objects: an environment creates a controller, the controller holds a
 * web view, and the view holds its settings and its find. What the host sets or asks for lands in
 * public fields and lists. Events go the other way: the host registers through an add_ method, a
 * test builds one of the argument objects, fires it through the matching Handlers member, and then
 * reads from the object what the handlers decided. String getters hand out fresh copies for the
 * caller to free, and object getters add a reference for the caller to release. Nothing here locks
 * or posts work, so handlers run inside the call that raises them.
 */
#pragma once

// Stand-ins for the WebView2 runtime's objects, built on the SDK's own interfaces (through the
// generated E_NOTIMPL stubs): they record what the plug-in asks of them and let a test raise
// the runtime's events. Used by the plug-in's tests and by the fake runtime DLL.

#include <windows.h>

#include <WebView2.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "web_view/windows/com_ptr.h"
#include "web_view2_stubs.h"

namespace fakewv2 {

using veltrin::webview::ComPtr;

// A copy the caller frees with CoTaskMemFree, as the runtime hands out strings.
LPWSTR coTaskCopy(const std::wstring& text);

// The handlers of one event, by registration token.
template <class Handler>
class Handlers {
public:
    // Both pointers are required, so a caller with no use for the token still has to pass one.
    // Adding the same handler twice makes two registrations with two tokens, and fire then invokes
    // it twice.
    HRESULT add(Handler* handler, EventRegistrationToken* token) {
        if (!handler || !token) return E_POINTER;
        // Tokens count up from 1 and are not reused after a removal, so a stale token cannot
        // remove a later handler and a zeroed token matches nothing.
        token->value = next_++;
        byToken_[token->value] = ComPtr<Handler>::retain(handler);
        return S_OK;
    }
    // An unknown or already removed token erases nothing and still gives S_OK.
    HRESULT remove(EventRegistrationToken token) {
        byToken_.erase(token.value);
        return S_OK;
    }
    // Registrations still in place. Back at 0 after a teardown, it shows that each token was given
    // back.
    std::size_t count() const { return byToken_.size(); }
    // A template because each event's Invoke takes its own sender and argument types. Handlers run
    // in the order they were added, since the map is sorted by rising token, and their return
    // values are ignored.
    template <class Sender, class Args>
    void fire(Sender* sender, Args* args) {
        // A handler may remove itself (or others) while it runs.
        std::vector<ComPtr<Handler>> now;
        // The copies keep the handlers alive through the round. One that is removed meanwhile is
        // still invoked this time, and one that is added meanwhile waits for the next fire.
        for (auto& [token, handler] : byToken_) now.push_back(handler);
        for (auto& handler : now) handler->Invoke(sender, args);
    }

private:
    std::map<std::int64_t, ComPtr<Handler>> byToken_;
    std::int64_t next_ = 1;
};

// The host's promise to finish an event later. Completing twice is counted, not refused, so a test
// can tell one completion from two.
class Deferral final : public StubICoreWebView2Deferral {
public:
    HRESULT STDMETHODCALLTYPE Complete() override {
        // Counted before the callback, so onComplete already sees the new number.
        ++completions;
        if (onComplete) onComplete();
        return S_OK;
    }
    int completions = 0;
    // Lets the side that raised the event carry on once the host has decided. It may stay empty.
    std::function<void()> onComplete;
};

// A navigation about to start, for either NavigationStarting or FrameNavigationStarting. The
// handler's answer is left in cancel; nothing in this class acts on it, so the code that fires the
// event has to look.
class NavigationStartingArgs final : public StubICoreWebView2NavigationStartingEventArgs {
public:
    // The default id of 1 equals the default in NavigationCompletedArgs, so a start and a
    // completion built without ids belong together. Give ids explicitly when navigations overlap.
    explicit NavigationStartingArgs(std::wstring uri, UINT64 id = 1, BOOL userInitiated = FALSE)
        : uri(std::move(uri)), id(id), userInitiated(userInitiated) {}
    // The comma operator stores the value first and then yields S_OK as the result, a form the
    // short accessors below share.
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override { return *out = coTaskCopy(uri), S_OK; }
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* out) override { return *out = cancel, S_OK; }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override { return cancel = value, S_OK; }
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* out) override { return *out = userInitiated, S_OK; }
    // Fixed: these arguments cannot present a navigation as a redirect.
    HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* out) override { return *out = FALSE, S_OK; }
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* out) override { return *out = id, S_OK; }
    std::wstring uri;
    UINT64 id;
    BOOL userInitiated;
    BOOL cancel = FALSE;
};

// The end of a navigation. It implements the second version of the interface because the HTTP
// status code is read through that one. success, status and httpStatus are independent, so a test
// must pass a combination that makes sense, such as TRUE with 200 or FALSE with an error status.
class NavigationCompletedArgs final : public StubICoreWebView2NavigationCompletedEventArgs2 {
public:
    NavigationCompletedArgs(BOOL success, COREWEBVIEW2_WEB_ERROR_STATUS status, int httpStatus = 0, UINT64 id = 1)
        : success(success), status(status), httpStatus(httpStatus), id(id) {}
    HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* out) override { return *out = success, S_OK; }
    HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* out) override {
        return *out = status, S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* out) override { return *out = id, S_OK; }
    HRESULT STDMETHODCALLTYPE get_HttpStatusCode(int* out) override { return *out = httpStatus, S_OK; }
    BOOL success;
    COREWEBVIEW2_WEB_ERROR_STATUS status;
    int httpStatus;
    // Has to equal the id of the start that this completion answers, for a host that pairs the
    // two.
    UINT64 id;
};

// A message from the page to the host. The json text is handed out exactly as given, so a plain
// string has to carry its own quotes: the message hi is passed as "hi" with the quotes included.
// Reading it as anything but JSON falls to the stub.
class WebMessageArgs final : public StubICoreWebView2WebMessageReceivedEventArgs {
public:
    WebMessageArgs(std::wstring source, std::wstring json) : source(std::move(source)), json(std::move(json)) {}
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* out) override { return *out = coTaskCopy(source), S_OK; }
    HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* out) override { return *out = coTaskCopy(json), S_OK; }
    std::wstring source, json;
};

// Names the document behind a new window request; NewWindowArgs makes one on demand. Only the
// source is answered here, the rest falls to the stub.
class FrameInfo final : public StubICoreWebView2FrameInfo {
public:
    explicit FrameInfo(std::wstring source) : source(std::move(source)) {}
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* out) override { return *out = coTaskCopy(source), S_OK; }
    std::wstring source;
};

// One entry of the runtime's context menu: a name, or a separator (empty name).
class ContextMenuItem final : public StubICoreWebView2ContextMenuItem {
public:
    // Holds its own copy of the name, so an item the host has already fetched stays usable after
    // its entry is removed from the menu.
    explicit ContextMenuItem(std::wstring name) : name(std::move(name)) {}
    HRESULT STDMETHODCALLTYPE get_Name(LPWSTR* out) override { return *out = coTaskCopy(name), S_OK; }
    // The kind follows from the name alone: "copy" is a command and "" a separator. Submenus,
    // check boxes and radio items cannot be expressed.
    HRESULT STDMETHODCALLTYPE get_Kind(COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND* out) override {
        *out =
            name.empty() ? COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_SEPARATOR : COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_COMMAND;
        return S_OK;
    }
    std::wstring name;
};

// The menu the runtime would show, which the handler may shorten; `names` is what is left.
class ContextMenuArgs final : public StubICoreWebView2ContextMenuRequestedEventArgs {
public:
    // The list of names is the whole state; item objects are built only when asked for. Fetching
    // the same index twice therefore gives two different objects with equal names.
    class Items final : public StubICoreWebView2ContextMenuItemCollection {
    public:
        HRESULT STDMETHODCALLTYPE get_Count(UINT32* out) override {
            return *out = static_cast<UINT32>(names.size()), S_OK;
        }
        HRESULT STDMETHODCALLTYPE GetValueAtIndex(UINT32 i, ICoreWebView2ContextMenuItem** out) override {
            // An index equal to the count is already out of range. The out pointer is left as it
            // was.
            if (i >= names.size()) return E_INVALIDARG;
            *out = new ContextMenuItem(names[i]);
            return S_OK;
        }
        // Later entries move down by one. Removing index 1 from back, reload, print leaves print
        // at index 1, so a loop that removes entries must run backwards or stay at the same index
        // after a removal.
        HRESULT STDMETHODCALLTYPE RemoveValueAtIndex(UINT32 i) override {
            if (i >= names.size()) return E_INVALIDARG;
            names.erase(names.begin() + i);
            return S_OK;
        }
        std::vector<std::wstring> names;
    };
    explicit ContextMenuArgs(std::vector<std::wstring> names) : items(ComPtr<Items>::adopt(new Items)) {
        // Here names is the constructor's parameter, which hides the method of that name.
        items->names = std::move(names);
    }
    // Each call gives the same collection, so removals add up over several calls and show in
    // names().
    HRESULT STDMETHODCALLTYPE get_MenuItems(ICoreWebView2ContextMenuItemCollection** out) override {
        items->AddRef();
        *out = items.get();
        return S_OK;
    }
    const std::vector<std::wstring>& names() const { return items->names; }
    ComPtr<Items> items;
};

// A page asking for a new window, in the version of the interface that can also name the asking
// frame. It counts as user initiated unless told otherwise, the opposite of
// NavigationStartingArgs, so a popup without a click needs an explicit FALSE.
class NewWindowArgs final : public StubICoreWebView2NewWindowRequestedEventArgs3 {
public:
    // `frameSource`: the address of the document that asked, as a runtime that names it tells
    // it; empty for one that does not.
    explicit NewWindowArgs(std::wstring uri, std::wstring frameSource = {}, BOOL userInitiated = TRUE)
        : uri(std::move(uri)), frameSource(std::move(frameSource)), userInitiated(userInitiated) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override { return *out = coTaskCopy(uri), S_OK; }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override { return handled = value, S_OK; }
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* out) override { return *out = handled, S_OK; }
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* out) override { return *out = userInitiated, S_OK; }
    HRESULT STDMETHODCALLTYPE get_OriginalSourceFrameInfo(ICoreWebView2FrameInfo** out) override {
        // Fails just as the stub would, which lets a test take the host through its fallback for a
        // runtime that cannot name the frame.
        if (frameSource.empty()) return E_NOTIMPL;
        *out = new FrameInfo(frameSource);
        return S_OK;
    }
    std::wstring uri, frameSource;
    BOOL userInitiated;
    // Stays FALSE unless the host takes the request over.
    BOOL handled = FALSE;
};

// A page's request for a permission. The host either sets the state while its handler runs, or
// takes a deferral, sets the state later and then completes it. A state still at DEFAULT means the
// host made no choice.
class PermissionArgs final : public StubICoreWebView2PermissionRequestedEventArgs {
public:
    PermissionArgs(COREWEBVIEW2_PERMISSION_KIND kind, std::wstring uri) : kind(kind), uri(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override { return *out = coTaskCopy(uri), S_OK; }
    HRESULT STDMETHODCALLTYPE get_PermissionKind(COREWEBVIEW2_PERMISSION_KIND* out) override {
        return *out = kind, S_OK;
    }
    // Fixed: a request without a user's action cannot be presented.
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* out) override { return *out = TRUE, S_OK; }
    HRESULT STDMETHODCALLTYPE get_State(COREWEBVIEW2_PERMISSION_STATE* out) override { return *out = state, S_OK; }
    HRESULT STDMETHODCALLTYPE put_State(COREWEBVIEW2_PERMISSION_STATE value) override { return state = value, S_OK; }
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** out) override {
        // Made on the first request, so an empty deferral member shows that the host decided on
        // the spot. Further calls share the one object, and their completions are counted
        // together.
        if (!deferral) deferral = ComPtr<Deferral>::adopt(new Deferral);
        // This reference belongs to the caller; the member keeps its own, so a test can still read
        // the count after the host has let go.
        deferral->AddRef();
        *out = deferral.get();
        return S_OK;
    }
    COREWEBVIEW2_PERMISSION_KIND kind;
    std::wstring uri;
    COREWEBVIEW2_PERMISSION_STATE state = COREWEBVIEW2_PERMISSION_STATE_DEFAULT;
    ComPtr<Deferral> deferral;
};

// A page asking to open an address that the browser passes on to another application. cancel
// starts as FALSE, so a handler that does nothing lets the launch go ahead; the code that fires
// the event reads the answer there.
class LaunchingArgs final : public StubICoreWebView2LaunchingExternalUriSchemeEventArgs {
public:
    LaunchingArgs(std::wstring uri, std::wstring initiatingOrigin, BOOL userInitiated)
        : uri(std::move(uri)), initiatingOrigin(std::move(initiatingOrigin)), userInitiated(userInitiated) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override { return *out = coTaskCopy(uri), S_OK; }
    HRESULT STDMETHODCALLTYPE get_InitiatingOrigin(LPWSTR* out) override {
        return *out = coTaskCopy(initiatingOrigin), S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* out) override { return *out = userInitiated, S_OK; }
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* out) override { return *out = cancel, S_OK; }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override { return cancel = value, S_OK; }
    std::wstring uri, initiatingOrigin;
    BOOL userInitiated;
    BOOL cancel = FALSE;
};

// A browser process that ended or hung. The second version of the interface carries the reason,
// which is a crash unless the test gives another one, so a test about the kind alone can leave it
// out.
class ProcessFailedArgs final : public StubICoreWebView2ProcessFailedEventArgs2 {
public:
    explicit ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind,
                               COREWEBVIEW2_PROCESS_FAILED_REASON reason = COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED)
        : kind(kind), reason(reason) {}
    HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* out) override {
        return *out = kind, S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Reason(COREWEBVIEW2_PROCESS_FAILED_REASON* out) override {
        return *out = reason, S_OK;
    }
    COREWEBVIEW2_PROCESS_FAILED_KIND kind;
    COREWEBVIEW2_PROCESS_FAILED_REASON reason;
};

// A key press the runtime offers the host before the page sees it.
class AcceleratorKeyArgs final : public StubICoreWebView2AcceleratorKeyPressedEventArgs2 {
public:
    AcceleratorKeyArgs(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT virtualKey, bool alt = false)
        : kind(kind), virtualKey(virtualKey), alt(alt) {}
    HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* out) override { return *out = kind, S_OK; }
    HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* out) override { return *out = virtualKey, S_OK; }
    // Always 0, so a host has to take the key's details from get_PhysicalKeyStatus.
    HRESULT STDMETHODCALLTYPE get_KeyEventLParam(INT* out) override { return *out = 0, S_OK; }
    // Only the repeat count and the Alt key are filled in; the rest stays zero. IsKeyReleased is
    // therefore FALSE even for a key-up event, and the event kind is what tells press from
    // release.
    HRESULT STDMETHODCALLTYPE get_PhysicalKeyStatus(COREWEBVIEW2_PHYSICAL_KEY_STATUS* out) override {
        *out = COREWEBVIEW2_PHYSICAL_KEY_STATUS{};
        out->RepeatCount = 1;
        // Maps the constructor's alt flag to the Menu key, which is the Windows name for Alt.
        out->IsMenuKeyDown = alt ? TRUE : FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* out) override { return *out = handled, S_OK; }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override { return handled = value, S_OK; }
    // Independent of Handled: a host can switch off the browser's own action for a key and still
    // let the page receive the press. This accessor is the reason for the second version of the
    // interface.
    HRESULT STDMETHODCALLTYPE get_IsBrowserAcceleratorKeyEnabled(BOOL* out) override {
        return *out = browserFeature, S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_IsBrowserAcceleratorKeyEnabled(BOOL value) override {
        return browserFeature = value, S_OK;
    }
    COREWEBVIEW2_KEY_EVENT_KIND kind;
    UINT virtualKey;
    bool alt;
    BOOL handled = FALSE;
    BOOL browserFeature = TRUE;  // whether the runtime's own feature for the key runs
};

// The three settings that can be read and written here; others fall to the stub. They are only
// stored: switching zoomControl off, for example, does not stop put_ZoomFactor on the controller.
class FakeSettings final : public StubICoreWebView2Settings {
public:
    HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL* out) override { return *out = zoomControl, S_OK; }
    HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL value) override { return zoomControl = value, S_OK; }
    HRESULT STDMETHODCALLTYPE get_IsBuiltInErrorPageEnabled(BOOL* out) override {
        return *out = builtInErrorPage, S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL value) override {
        return builtInErrorPage = value, S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL* out) override { return *out = devTools, S_OK; }
    HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL value) override { return devTools = value, S_OK; }
    // All start switched on, so a FALSE found later was put there by a call or by the test itself.
    BOOL zoomControl = TRUE, builtInErrorPage = TRUE, devTools = TRUE;
};

// Focus wanting to leave the page, for example by Tab past its last element. The reason gives the
// direction, and handled tells whether the host moved the focus itself.
class MoveFocusArgs final : public StubICoreWebView2MoveFocusRequestedEventArgs {
public:
    explicit MoveFocusArgs(COREWEBVIEW2_MOVE_FOCUS_REASON reason) : reason(reason) {}
    HRESULT STDMETHODCALLTYPE get_Reason(COREWEBVIEW2_MOVE_FOCUS_REASON* out) override { return *out = reason, S_OK; }
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* out) override { return *out = handled, S_OK; }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override { return handled = value, S_OK; }
    COREWEBVIEW2_MOVE_FOCUS_REASON reason;
    BOOL handled = FALSE;
};

// One download: written to its result path when the test (or the fake runtime) says so.
class DownloadOperation final : public StubICoreWebView2DownloadOperation {
public:
    // Starts in progress with an empty result path; DownloadStartingArgs fills the path in when it
    // is built around this operation.
    explicit DownloadOperation(std::wstring uri) : uri(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE add_StateChanged(ICoreWebView2StateChangedEventHandler* h,
                                               EventRegistrationToken* t) override {
        return stateChanged.add(h, t);
    }
    HRESULT STDMETHODCALLTYPE remove_StateChanged(EventRegistrationToken t) override { return stateChanged.remove(t); }
    HRESULT STDMETHODCALLTYPE add_BytesReceivedChanged(ICoreWebView2BytesReceivedChangedEventHandler* h,
                                                       EventRegistrationToken* t) override {
        return bytesChanged.add(h, t);
    }
    HRESULT STDMETHODCALLTYPE remove_BytesReceivedChanged(EventRegistrationToken t) override {
        return bytesChanged.remove(t);
    }
    HRESULT STDMETHODCALLTYPE get_BytesReceived(INT64* out) override { return *out = received, S_OK; }
    // Stays 0 until a test sets total; receive and finish do not touch it.
    HRESULT STDMETHODCALLTYPE get_TotalBytesToReceive(INT64* out) override { return *out = total, S_OK; }
    // More bytes arrived, as the runtime reports them.
    void receive(INT64 bytes) {
        // The argument is an increment, not a running total: receive(100) and then receive(50)
        // report 150. The sum is neither compared with total nor able to end the download, which
        // takes finish or interrupt.
        received += bytes;
        bytesChanged.fire(static_cast<ICoreWebView2DownloadOperation*>(this), static_cast<IUnknown*>(nullptr));
    }
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override { return *out = coTaskCopy(uri), S_OK; }
    HRESULT STDMETHODCALLTYPE get_State(COREWEBVIEW2_DOWNLOAD_STATE* out) override { return *out = state, S_OK; }
    HRESULT STDMETHODCALLTYPE get_InterruptReason(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON* out) override {
        return *out = reason, S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* out) override { return *out = coTaskCopy(resultPath), S_OK; }
    HRESULT STDMETHODCALLTYPE Cancel() override {
        // Counts each call, even one on a download that has ended, where interrupt changes
        // nothing. A test can so tell an extra cancel from none.
        ++cancels;
        interrupt(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_USER_CANCELED);
        return S_OK;
    }
    // Writes the bytes to the result path and reports completion; false when it cannot.
    bool finish(const std::string& bytes);
    // Ends a download in progress without a complete file. Both the state and the reason are set
    // before the event, so a handler can read them together.
    void interrupt(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON why);

    Handlers<ICoreWebView2StateChangedEventHandler> stateChanged;
    Handlers<ICoreWebView2BytesReceivedChangedEventHandler> bytesChanged;
    INT64 received = 0, total = 0;
    std::wstring uri, resultPath;
    // Leaves IN_PROGRESS through finish or interrupt; stateChanged is fired after the change.
    COREWEBVIEW2_DOWNLOAD_STATE state = COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS;
    COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason = COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NONE;
    int cancels = 0;
};

// The offer of a new download to the host. cancel and handled are only noted, and a cancel here
// does not interrupt the operation, so the code that fires the event has to act on it. The result
// path is kept both here and in the operation, and put_ResultFilePath changes the two together.
class DownloadStartingArgs final : public StubICoreWebView2DownloadStartingEventArgs {
public:
    DownloadStartingArgs(ComPtr<DownloadOperation> operation, std::wstring proposedPath);
    HRESULT STDMETHODCALLTYPE get_DownloadOperation(ICoreWebView2DownloadOperation** out) override;
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* out) override { return *out = cancel, S_OK; }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override { return cancel = value, S_OK; }
    HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* out) override { return *out = coTaskCopy(resultPath), S_OK; }
    HRESULT STDMETHODCALLTYPE put_ResultFilePath(LPCWSTR value) override;
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* out) override { return *out = handled, S_OK; }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override { return handled = value, S_OK; }
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** out) override;

    ComPtr<DownloadOperation> operation;
    // Exists from the start, unlike the one in PermissionArgs, so its presence says nothing; look
    // at its completions to learn whether the host finished with it.
    ComPtr<Deferral> deferral;
    std::wstring resultPath;
    BOOL cancel = FALSE, handled = FALSE;
};

// What a find is started with, as the runtime's own options object keeps it.
class FakeFindOptions final : public StubICoreWebView2FindOptions {
public:
    HRESULT STDMETHODCALLTYPE get_FindTerm(LPWSTR* out) override { return *out = coTaskCopy(term), S_OK; }
    // Null is stored as an empty term, which FakeFind::Start takes as no search at all.
    HRESULT STDMETHODCALLTYPE put_FindTerm(LPCWSTR value) override { return term = value ? value : L"", S_OK; }
    HRESULT STDMETHODCALLTYPE get_IsCaseSensitive(BOOL* out) override { return *out = caseSensitive, S_OK; }
    HRESULT STDMETHODCALLTYPE put_IsCaseSensitive(BOOL value) override { return caseSensitive = value, S_OK; }
    HRESULT STDMETHODCALLTYPE get_ShouldHighlightAllMatches(BOOL* out) override { return *out = highlightAll, S_OK; }
    HRESULT STDMETHODCALLTYPE put_ShouldHighlightAllMatches(BOOL value) override { return highlightAll = value, S_OK; }
    HRESULT STDMETHODCALLTYPE get_ShouldMatchWord(BOOL* out) override { return *out = matchWord, S_OK; }
    HRESULT STDMETHODCALLTYPE put_ShouldMatchWord(BOOL value) override { return matchWord = value, S_OK; }
    HRESULT STDMETHODCALLTYPE get_SuppressDefaultFindDialog(BOOL* out) override { return *out = suppressDialog, S_OK; }
    HRESULT STDMETHODCALLTYPE put_SuppressDefaultFindDialog(BOOL value) override {
        return suppressDialog = value, S_OK;
    }
    // The runtime's defaults.
    std::wstring term;
    BOOL caseSensitive = FALSE, highlightAll = TRUE, matchWord = FALSE, suppressDialog = FALSE;
};

// The runtime's find over the page's text (`text`): a start counts the matches (without case
// unless asked, one after another without overlap), makes the first one active (from 1; -1
// for none) and completes, after which it raises its change events; moves wrap at the ends
// and raise an event only when the active match changes; without a search they do nothing.
class FakeFind final : public StubICoreWebView2Find {
public:
    // Counts from 1, with -1 for none, so the first of three matches is 1 and the last is 3.
    HRESULT STDMETHODCALLTYPE get_ActiveMatchIndex(INT32* out) override { return *out = active, S_OK; }
    HRESULT STDMETHODCALLTYPE get_MatchCount(INT32* out) override { return *out = matches, S_OK; }
    HRESULT STDMETHODCALLTYPE add_ActiveMatchIndexChanged(ICoreWebView2FindActiveMatchIndexChangedEventHandler* h,
                                                          EventRegistrationToken* t) override {
        return ActiveMatchIndexChanged.add(h, t);
    }
    HRESULT STDMETHODCALLTYPE remove_ActiveMatchIndexChanged(EventRegistrationToken t) override {
        return ActiveMatchIndexChanged.remove(t);
    }
    HRESULT STDMETHODCALLTYPE add_MatchCountChanged(ICoreWebView2FindMatchCountChangedEventHandler* h,
                                                    EventRegistrationToken* t) override {
        return MatchCountChanged.add(h, t);
    }
    HRESULT STDMETHODCALLTYPE remove_MatchCountChanged(EventRegistrationToken t) override {
        return MatchCountChanged.remove(t);
    }
    HRESULT STDMETHODCALLTYPE Start(ICoreWebView2FindOptions* options,
                                    ICoreWebView2FindStartCompletedHandler* handler) override;
    // Both directions go through move, so they share the wrap at the ends and the silence when
    // nothing changes: with a single match, neither raises an event.
    HRESULT STDMETHODCALLTYPE FindNext() override { return move(1); }
    HRESULT STDMETHODCALLTYPE FindPrevious() override { return move(-1); }
    // Clears the search without raising an event, so a host has to reset its own display. The term
    // and the text stay, and starts still held are not dropped: completeStarts completes them
    // afterwards.
    HRESULT STDMETHODCALLTYPE Stop() override {
        ++stops;
        searching = false;
        matches = 0;
        active = -1;
        return S_OK;
    }
    // The page's text changes under the search: counted again, the active match kept where it can be.
    void changeText(std::wstring now);
    // Completes the starts held so far (holdStarts), oldest first.
    void completeStarts();

    // The two registries bear the names of the runtime's events. A start raises the count first
    // and the index second, whether or not the numbers differ from the search before.
    Handlers<ICoreWebView2FindActiveMatchIndexChangedEventHandler> ActiveMatchIndexChanged;
    Handlers<ICoreWebView2FindMatchCountChangedEventHandler> MatchCountChanged;
    // The content that is searched. Set it directly before a start; during a search use
    // changeText, or the counts go stale.
    std::wstring text;
    // What the last start was given.
    std::wstring term;
    BOOL caseSensitive = FALSE, highlightAll = FALSE, suppressDialog = FALSE;
    // searching is true for any term that is not empty, even one without matches, so that
    // changeText can find matches that appear later. holdStarts affects the starts made after it
    // is set; clearing it releases none.
    bool searching = false, holdStarts = false;
    INT32 matches = 0, active = -1;
    // A start refused for lack of options is not counted, while each Stop is, with or without a
    // search.
    int starts = 0, stops = 0;
    std::vector<ComPtr<ICoreWebView2FindStartCompletedHandler>> heldStarts;

private:
    // The step is 1 or -1. The wrap adds the match count once, so a step below minus that count
    // would not come out right.
    HRESULT move(int step);
    // Reads text, term and caseSensitive and changes nothing; the callers store the result in
    // matches.
    INT32 count() const;
    void raise();
};

// The page itself. No content is loaded and no script runs: calls are recorded, completions are
// answered from preset values, and a test raises the events. Deriving from the newest interface it
// needs lets one object stand for the older ones too.
class FakeWebView final : public StubICoreWebView2_28 {
public:
    FakeWebView()
        : settings(ComPtr<FakeSettings>::adopt(new FakeSettings)), find(ComPtr<FakeFind>::adopt(new FakeFind)) {}
    // A runtime older than find answers no query for the view's interface that has it.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        // Only this one interface is refused; queries for others go on to the stub. hasFind has to
        // be cleared before the host asks, because get_Find on a pointer already obtained does not
        // check it.
        if (!hasFind && IsEqualIID(riid, IID_ICoreWebView2_28)) return *out = nullptr, E_NOINTERFACE;
        return StubICoreWebView2_28::QueryInterface(riid, out);
    }
    // The same find object each time, so a search goes on across calls and a test can drive it
    // through the find member.
    HRESULT STDMETHODCALLTYPE get_Find(ICoreWebView2Find** out) override {
        find->AddRef();
        *out = find.get();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* out) override { return *out = coTaskCopy(source), S_OK; }
    // Reloading and going back are only counted. The source stays the same and no navigation event
    // follows.
    HRESULT STDMETHODCALLTYPE Reload() override { return ++reloads, S_OK; }
    HRESULT STDMETHODCALLTYPE GoBack() override { return ++backs, S_OK; }
    // Set by the test; neither Navigate nor GoBack changes it.
    HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL* out) override { return *out = canGoBack, S_OK; }
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override;
    HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) override;
    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** out) override;
    HRESULT STDMETHODCALLTYPE ShowPrintUI(COREWEBVIEW2_PRINT_DIALOG_KIND kind) override;
    HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script,
                                            ICoreWebView2ExecuteScriptCompletedHandler* handler) override;
    // Null is kept as an empty string. The comma drops the reference that emplace_back returns and
    // yields S_OK.
    HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
        return postedToPage.emplace_back(json ? json : L""), S_OK;
    }

// Gives an event its add_ and remove_ methods and a public registry of the same name, which a test
// fires directly. The registry's type comes from the handler interface, so the arguments passed to
// fire must suit that handler's Invoke.
#define FAKE_EVENT(Name, Handler)                                                                                   \
    HRESULT STDMETHODCALLTYPE add_##Name(Handler* h, EventRegistrationToken* t) override { return Name.add(h, t); } \
    HRESULT STDMETHODCALLTYPE remove_##Name(EventRegistrationToken t) override { return Name.remove(t); }           \
    Handlers<Handler> Name;
    // The frame events use the same handler types as those of the main document. Separate
    // registries keep them apart, so a handler added for one is not called for the other.
    FAKE_EVENT(NavigationStarting, ICoreWebView2NavigationStartingEventHandler)
    FAKE_EVENT(FrameNavigationStarting, ICoreWebView2NavigationStartingEventHandler)
    FAKE_EVENT(NavigationCompleted, ICoreWebView2NavigationCompletedEventHandler)
    FAKE_EVENT(WebMessageReceived, ICoreWebView2WebMessageReceivedEventHandler)
    FAKE_EVENT(NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler)
    FAKE_EVENT(ProcessFailed, ICoreWebView2ProcessFailedEventHandler)
    FAKE_EVENT(PermissionRequested, ICoreWebView2PermissionRequestedEventHandler)
    FAKE_EVENT(DownloadStarting, ICoreWebView2DownloadStartingEventHandler)
    FAKE_EVENT(LaunchingExternalUriScheme, ICoreWebView2LaunchingExternalUriSchemeEventHandler)
    FAKE_EVENT(FrameNavigationCompleted, ICoreWebView2NavigationCompletedEventHandler)
    FAKE_EVENT(ContextMenuRequested, ICoreWebView2ContextMenuRequestedEventHandler)
#undef FAKE_EVENT

    // Completes the scripts added so far with this result (when they are held).
    void completeScripts(HRESULT result);

    // These lists only grow, each in order of arrival. scripts holds texts while removedScripts
    // holds ids, so the two do not compare. To check the order between a script and a navigation,
    // use record, which is told of both.
    std::vector<std::wstring> navigated, scripts, removedScripts, executed, postedToPage;
    ComPtr<FakeSettings> settings;
    // What ShowPrintUI answers (a runtime too old for it has no such method: E_NOINTERFACE).
    HRESULT printResult = S_OK;
    std::vector<COREWEBVIEW2_PRINT_DIALOG_KIND> printDialogs;
    // Told of each navigation and script ("navigate", "script") as it comes.
    std::function<void(const std::wstring& kind, const std::wstring& text)> record;
    // Filled while holdScripts is set and emptied by completeScripts. The script texts themselves
    // are in scripts at once, held or not.
    std::vector<ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>> heldScripts;
    bool holdScripts = false;
    // The page is stuck in a script: what is executed in it completes only once it answers again
    // (answerAgain), as with the runtime.
    bool busy = false;
    // What an executed script gives (as JSON), once it runs.
    std::wstring scriptResult = L"null";
    // Handlers of scripts executed while busy. answerAgain completes them with "0", not with
    // scriptResult, which is for scripts that are answered at once.
    std::vector<ComPtr<ICoreWebView2ExecuteScriptCompletedHandler>> waitingExecutions;
    void answerAgain();
    // Follows Navigate at once, without waiting for a completed event.
    std::wstring source = L"about:blank";
    ComPtr<FakeFind> find;
    bool hasFind = true;
    int reloads = 0, backs = 0;
    BOOL canGoBack = FALSE;
};

// The host's handle on the view: place, visibility, focus, zoom and colour. Each value is stored
// whether or not there is a real window; with one, the bounds, visibility, focus and closing are
// passed on to it as well.
class FakeController final : public StubICoreWebView2Controller2 {
public:
    explicit FakeController(ComPtr<FakeWebView> webView) : webView(std::move(webView)) {}
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** out) override;
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT value) override;
    HRESULT STDMETHODCALLTYPE get_Bounds(RECT* out) override { return *out = bounds, S_OK; }
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL value) override;
    HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* out) override { return *out = visible, S_OK; }
    // Counted so a test can see that the host reports moves of its window; nothing is
    // repositioned.
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override { return ++parentMoves, S_OK; }
    HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override;
    HRESULT STDMETHODCALLTYPE Close() override;
    HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* out) override { return *out = parent, S_OK; }
    HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR value) override;
    HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* out) override {
        return *out = background, S_OK;
    }
    // Clamps to the range from 0.25 to 5.0 and raises the event only on a real change: 8.0 becomes
    // 5.0, and a further 6.0 is silent. dropZoom, in contrast, takes the value as it is and always
    // raises the event.
    HRESULT STDMETHODCALLTYPE put_ZoomFactor(double value) override;
    HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* out) override { return *out = zoomFactor, S_OK; }
    HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(ICoreWebView2ZoomFactorChangedEventHandler* h,
                                                    EventRegistrationToken* t) override {
        return ZoomFactorChanged.add(h, t);
    }
    HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(EventRegistrationToken t) override {
        return ZoomFactorChanged.remove(t);
    }
    // The runtime changing the zoom by itself, as it does after a cancelled navigation.
    void dropZoom(double to);
    HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* h,
                                                        EventRegistrationToken* t) override {
        return AcceleratorKeyPressed.add(h, t);
    }
    HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventRegistrationToken t) override {
        return AcceleratorKeyPressed.remove(t);
    }
    HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(ICoreWebView2MoveFocusRequestedEventHandler* h,
                                                     EventRegistrationToken* t) override {
        return MoveFocusRequested.add(h, t);
    }
    HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(EventRegistrationToken t) override {
        return MoveFocusRequested.remove(t);
    }

    // Shared with the host, which gets its own reference from get_CoreWebView2. When it is empty,
    // that getter fails with E_FAIL.
    ComPtr<FakeWebView> webView;
    Handlers<ICoreWebView2MoveFocusRequestedEventHandler> MoveFocusRequested;
    Handlers<ICoreWebView2AcceleratorKeyPressedEventHandler> AcceleratorKeyPressed;
    Handlers<ICoreWebView2ZoomFactorChangedEventHandler> ZoomFactorChanged;
    double zoomFactor = 1.0;
    // Filled in by the environment before onCreate runs, so a window can be made as its child
    // there.
    HWND parent = nullptr;
    // A real child window of the parent that shows the page area (the fake runtime's), or null.
    HWND window = nullptr;
    RECT bounds{};
    // Starts hidden, so a host that never calls put_IsVisible can be noticed.
    BOOL visible = FALSE;
    // Opaque white; the first of the four numbers is the alpha value.
    COREWEBVIEW2_COLOR background{255, 255, 255, 255};
    int parentMoves = 0, focusMoves = 0;
    // Only a note that Close was called. The other methods still store their values afterwards,
    // but no longer have a window to act on.
    bool closed = false;
};

// The entry point from which a host gets its controller and its find options. A test chooses how
// the creation ends through the fields below, which have to be set before the host makes the call.
class FakeEnvironment final : public StubICoreWebView2Environment15 {
public:
    // A new object with the default options for each call; the caller owns the reference it
    // receives.
    HRESULT STDMETHODCALLTYPE CreateFindOptions(ICoreWebView2FindOptions** out) override {
        *out = new FakeFindOptions;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override;
    // Ends a held controller creation with this result (and the controller when it succeeded).
    void completeController(HRESULT result);

    // Hands the controller over at once unless held; the result it reports, and one returned
    // by the call itself.
    bool holdController = false;
    // Reaches the handler while the call itself returns S_OK. It is used when the creation is not
    // held; completeController otherwise takes its result as an argument.
    HRESULT controllerResult = S_OK;
    // A failure here is returned by the call, and the handler is not invoked at all.
    HRESULT callResult = S_OK;
    HWND parent = nullptr;
    // The controller made last, kept here so a test can reach it. A failed creation leaves it
    // unchanged.
    ComPtr<FakeController> controller;
    // One slot, filled even when nothing is held back, so that both ways of finishing go through
    // completeController.
    ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> held;
    // Called with the new controller before it is handed over (the fake runtime gives it a window).
    std::function<void(FakeController&)> onCreate;
};

}  // namespace fakewv2
