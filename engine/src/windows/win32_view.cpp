#include "win32_view.h"

#include <windowsx.h>

#include <algorithm>

#include "engine/host_api.h"
#include "engine/windows/platform_view_focus.h"
#include "engine/windows/text.h"
#include "engine/windows/win32_keys.h"
#include "gdiplus_canvas.h"
#include "win32_clipboard.h"

namespace veltrin {

namespace {
constexpr wchar_t kViewClass[] = L"VeltrinEngineView";
constexpr wchar_t kParkingClass[] = L"VeltrinEngineParking";
// Limits timed drawing to about 62 frames a second (1000 / 16).
constexpr Milliseconds kFrameInterval{16};

void registerClass(const wchar_t* name, WNDPROC procedure, HCURSOR cursor) {
    WNDCLASSW wc{};
    // With CS_DBLCLKS the second quick press arrives as WM_LBUTTONDBLCLK, which handle() treats as
    // another press.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = cursor;
    wc.lpszClassName = name;
    RegisterClassW(&wc);  // a second engine in the process finds it registered
}

HCURSOR cursorFor(Cursor cursor) {
    switch (cursor) {
        case Cursor::click:
            return LoadCursorW(nullptr, IDC_HAND);
        case Cursor::text:
            return LoadCursorW(nullptr, IDC_IBEAM);
        case Cursor::basic:
            break;
    }
    return LoadCursorW(nullptr, IDC_ARROW);
}
}  // namespace

Win32View::Win32View(EventLoop& loop, std::wstring fontsDirectory)
    : loop_(loop), text_(std::make_unique<GdiplusTextSystem>(std::move(fontsDirectory))) {}

Win32View::~Win32View() {
    // The timer's callback captures this, so it must not outlive the view.
    if (frameTimer_) loop_.cancelTimer(frameTimer_);
    uia_.reset();
    for (auto& [id, child] : platformViews_) ShowWindow(child, SW_HIDE);
    // Destroying the window sends it messages; with the pointer cleared they go to DefWindowProcW
    // and not to a view that is being destroyed.
    if (window_) SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
    overlay_.hide();
}

bool Win32View::create(int width, int height) {
    registerClass(kViewClass, &Win32View::windowProcedure, LoadCursorW(nullptr, IDC_ARROW));
    registerClass(kParkingClass, DefWindowProcW, nullptr);
    // A child window needs a parent from the start; it waits in a hidden one until the host
    // makes it the content of its own window.
    parking_.reset(CreateWindowExW(0, kParkingClass, L"", WS_OVERLAPPED, 0, 0, std::max(width, 1), std::max(height, 1),
                                   nullptr, nullptr, GetModuleHandleW(nullptr), nullptr));
    if (!parking_) return false;
    window_.reset(CreateWindowExW(0, kViewClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_TABSTOP, 0, 0,
                                  std::max(width, 0), std::max(height, 0), parking_.get(), nullptr,
                                  GetModuleHandleW(nullptr), nullptr));
    if (!window_) return false;
    SetWindowLongPtrW(window_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    uia_ = std::make_unique<UiaSemantics>(
        window_.get(),
        [this](int viewId) -> HWND {
            auto it = platformViews_.find(viewId);
            return it == platformViews_.end() ? nullptr : it->second;
        },
        [this] { return devicePixelRatio(); });
    uia_->setView(view_);
    imm_ = std::make_unique<ImmComposition>(
        window_.get(), [this] { return view_; }, [this] { return devicePixelRatio(); });
    return true;
}

void Win32View::focusView() {
    // SetFocus would activate an inactive window: only while this one is the active one (the
    // focus comes back here through WM_SETFOCUS anyway when the user returns).
    HWND top = GetAncestor(window_.get(), GA_ROOT);
    if (GetFocus() != window_.get() && top && GetActiveWindow() == top) takeFocus();
}

void Win32View::textInputChanged(bool active, std::optional<Rect> caret) {
    if (imm_) imm_->changed(active, caret);
}

void Win32View::semanticsChanged(const SemanticsNode& root) {
    if (uia_) uia_->update(root);
}

void Win32View::announce(const std::string& text) {
    if (uia_) uia_->announce(text);
}

void Win32View::attach(View& view) {
    view_ = &view;
    if (uia_) uia_->setView(view_);
    updateSize();
}

// The class name is checked first because another window's user data need not be a Win32View
// pointer. A null or foreign window gives null.
Win32View* Win32View::fromWindow(HWND window) {
    if (!window) return nullptr;
    wchar_t name[64] = {};
    if (!GetClassNameW(window, name, 64) || std::wstring(name) != kViewClass) return nullptr;
    return reinterpret_cast<Win32View*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// Null while the view is still parked, so callers don't take the hidden parking window for the
// host's.
void* Win32View::topLevelWindow() {
    if (!window_) return nullptr;
    HWND root = GetAncestor(window_.get(), GA_ROOT);
    return root == parking_.get() ? nullptr : root;
}

double Win32View::devicePixelRatio() const {
    HWND anchor = window_ ? GetAncestor(window_.get(), GA_ROOT) : nullptr;
    HMONITOR monitor = MonitorFromWindow(anchor, MONITOR_DEFAULTTONEAREST);
    // 96 DPI is a ratio of 1, so 144 DPI gives 1.5.
    return engineMonitorDpi(monitor) / 96.0;
}

void Win32View::updateSize() {
    if (!view_ || !window_) return;
    RECT client{};
    GetClientRect(window_.get(), &client);
    const double dpr = devicePixelRatio();
    // At ratio 1.5 a client area of 1200 x 900 pixels is 800 x 600 logical.
    Size logical{(client.right - client.left) / dpr, (client.bottom - client.top) / dpr};
    // The ratio is compared too, since pixels and ratio can change together and leave the logical
    // size as it was.
    if (logical == view_->size() && dpr == view_->devicePixelRatio()) return;
    view_->setSize(logical, dpr);
    requestFrame();
}

std::shared_ptr<Image> Win32View::loadImage(const std::string& path) {
    return loadGdiplusImage(std::filesystem::path(path).wstring());
}

void Win32View::requestFrame() {
    if (framePending_) return;
    framePending_ = true;
    // With the last frame at 100 ms, a request at 105 waits 11 ms and one at 130 waits 0. Requests
    // made meanwhile join the pending one.
    Milliseconds wait = std::max(Milliseconds(0), lastFrame_ + kFrameInterval - loop_.now());
    frameTimer_ = loop_.startTimer(wait, [this] {
        frameTimer_ = 0;
        framePending_ = false;
        frame();
    });
}

// The pending frame is cancelled because this one replaces it. UpdateWindow then has WM_PAINT
// handled before the call returns, instead of when the message queue runs empty.
void Win32View::drawNow() {
    if (frameTimer_) loop_.cancelTimer(frameTimer_);
    frameTimer_ = 0;
    framePending_ = false;
    frame();
    if (window_) UpdateWindow(window_.get());
}

bool Win32View::anyNativeChildShown() const {
    return std::any_of(platformViewShown_.begin(), platformViewShown_.end(), [](auto& e) { return e.second; });
}

void Win32View::frame() {
    if (!view_ || !window_) return;
    // Nothing is drawn, and so no frame is reported, before the application has given the view
    // its content: the host shows its window after the first real frame. The view's own
    // request stays open meanwhile, so the backend looks again at the next frame time.
    if (!view_->rootElement()) {
        // Not requestFrame(): lastFrame_ has not moved, so its wait could be 0. Here each look
        // comes a full interval later, and the flag keeps requestFrame() from adding a second
        // timer.
        framePending_ = true;
        frameTimer_ = loop_.startTimer(kFrameInterval, [this] {
            frameTimer_ = 0;
            framePending_ = false;
            frame();
        });
        return;
    }
    lastFrame_ = loop_.now();
    RECT client{};
    GetClientRect(window_.get(), &client);
    const int width = std::max<int>(1, client.right - client.left);
    const int height = std::max<int>(1, client.bottom - client.top);
    if (!buffer_.resize(width, height)) return;
    const double dpr = view_->devicePixelRatio();
    // Wraps the buffer's own memory without copying, so whatever GDI+ draws is already in the
    // pixels that paint() copies from. The buffer must not be resized while the bitmap is in use.
    Gdiplus::Bitmap baseBitmap(width, height, buffer_.stride(), PixelFormat32bppPARGB,
                               static_cast<BYTE*>(buffer_.bits()));
    Gdiplus::Graphics base(&baseBitmap);
    prepareGraphics(base);
    base.Clear(Gdiplus::Color(0xFFFFFFFF));
    GdiplusCanvas baseCanvas(base, dpr);
    if (anyNativeChildShown() && topBuffer_.resize(width, height)) {
        Gdiplus::Bitmap topBitmap(width, height, topBuffer_.stride(), PixelFormat32bppPARGB,
                                  static_cast<BYTE*>(topBuffer_.bits()));
        Gdiplus::Graphics top(&topBitmap);
        prepareGraphics(top);
        // Cleared to transparent, so the native child stays visible wherever the top layer draws
        // nothing.
        top.Clear(Gdiplus::Color(0));
        GdiplusCanvas topCanvas(top, dpr);
        view_->drawFrame(baseCanvas, topCanvas, loop_.now());
        // Has to follow drawFrame, because changedRows looks at the finished pixels.
        showOverlay(changedRows(topDamage_, topBuffer_));
    } else {
        overlay_.hide();
        // Passing one canvas twice merges both layers into the window's buffer. This is also the
        // fallback when topBuffer_ can't be resized.
        view_->drawFrame(baseCanvas, baseCanvas, loop_.now());
    }
    // The window copies from the buffer only the rows that changed.
    if (auto rows = changedRows(baseDamage_, buffer_)) {
        RECT band{0, rows->first, width, rows->end};
        InvalidateRect(window_.get(), &band, FALSE);
    }
}

std::optional<FrameDamage::Rows> Win32View::changedRows(FrameDamage& damage, const DibBuffer& pixels) const {
    // With tracking off, every row counts as changed; otherwise an empty result means that nothing
    // needs copying.
    if (!damageTracking_) return FrameDamage::Rows{0, pixels.height()};
    return damage.update(pixels.bits(), pixels.width(), pixels.height(), static_cast<std::size_t>(pixels.stride()));
}

void Win32View::showOverlay(std::optional<FrameDamage::Rows> changed) {
    HWND root = static_cast<HWND>(topLevelWindow());
    // Hidden, the layer is shown again whole, whatever changed meanwhile.
    if (!root || !IsWindowVisible(window_.get())) return overlay_.hide();
    POINT origin{0, 0};
    ClientToScreen(window_.get(), &origin);
    // Unchanged pixels give the empty range 0 to 0, but the current origin is still passed on.
    RECT rows{0, changed ? changed->first : 0, topBuffer_.width(), changed ? changed->end : 0};
    overlay_.show(root, origin, topBuffer_, &rows);
}

void Win32View::paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window_.get(), &ps);
    // Before the first frame there is no buffer, and white is painted. BeginPaint clips the device
    // context to the invalid area, so the full-size BitBlt changes just that part of the window.
    if (buffer_.dc()) {
        BitBlt(dc, 0, 0, buffer_.width(), buffer_.height(), buffer_.dc(), 0, 0, SRCCOPY);
    } else {
        RECT client{};
        GetClientRect(window_.get(), &client);
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    EndPaint(window_.get(), &ps);
}

void Win32View::setCursor(Cursor cursor) {
    // Kept for later WM_SETCURSOR messages. Those come with mouse input, so a pointer resting on
    // the view gets its new cursor here; one over a native child is left alone.
    cursor_ = cursor;
    POINT p;
    if (window_ && GetCursorPos(&p) && WindowFromPoint(p) == window_.get()) SetCursor(cursorFor(cursor));
}

void Win32View::addPlatformView(int viewId, void* nativeView) {
    HWND child = static_cast<HWND>(nativeView);
    if (!child || !window_) return;
    ShowWindow(child, SW_HIDE);
    // The styles are switched before SetParent, which does not change WS_POPUP or WS_CHILD itself.
    SetWindowLongPtrW(child, GWL_STYLE, (GetWindowLongPtrW(child, GWL_STYLE) & ~WS_POPUP) | WS_CHILD);
    SetParent(child, window_.get());
    platformViews_[viewId] = child;
    // Stays hidden until placePlatformView() gives it a rectangle.
    platformViewShown_[viewId] = false;
}

void Win32View::removePlatformView(int viewId) {
    auto it = platformViews_.find(viewId);
    if (it == platformViews_.end()) return;
    ShowWindow(it->second, SW_HIDE);
    platformViews_.erase(it);
    platformViewShown_.erase(viewId);
    if (!anyNativeChildShown()) overlay_.hide();
}

unsigned platformViewFocusOutMessage() {
    // Windows gives the same number for the same string throughout the session, so a sender needs
    // to know just the name.
    static const unsigned message = RegisterWindowMessageW(L"VeltrinPlatformViewFocusOut");
    return message;
}

// Matches the platform view's own window and its descendants at any depth; a null window matches
// none.
std::optional<int> Win32View::platformViewHolding(HWND window) const {
    for (const auto& [id, child] : platformViews_)
        if (window && (window == child || IsChild(child, window))) return id;
    return std::nullopt;
}

void Win32View::takeFocus() {
    // SetFocus sends WM_SETFOCUS before it returns. Without the flag, that handler could hand the
    // focus straight back to a platform view.
    takingFocus_ = true;
    SetFocus(window_.get());
    takingFocus_ = false;
}

bool Win32View::focusPlatformView(int viewId, bool /*forward*/) {
    auto it = platformViews_.find(viewId);
    if (it == platformViews_.end() || !IsWindowVisible(it->second)) return false;
    // The child passes the focus on into its content; it tells the key that brought it there
    // (Tab or Shift+Tab, still down on this thread) to start at the first or the last element.
    SetFocus(it->second);
    // The focus is read back because SetFocus can fail and the child may pass it on; a descendant
    // of a platform view counts as success.
    return platformViewHolding(GetFocus()).has_value();
}

void Win32View::placePlatformView(int viewId, std::optional<Rect> rect) {
    auto it = platformViews_.find(viewId);
    if (it == platformViews_.end() || !view_) return;
    // Whether the top layer needs a window of its own changes with the first child shown and
    // the last one hidden; the next frame draws the layers accordingly.
    const bool anyShownBefore = anyNativeChildShown();
    struct RedrawIfChanged {
        Win32View& self;
        bool before;
        ~RedrawIfChanged() {
            if (self.anyNativeChildShown() != before) self.requestFrame();
        }
    } redraw{*this, anyShownBefore};
    if (!rect) {
        ShowWindow(it->second, SW_HIDE);
        platformViewShown_[viewId] = false;
        return;
    }
    const PixelEdges edges = devicePixelEdges(*rect, view_->devicePixelRatio());
    SetWindowPos(it->second, HWND_TOP, edges.left, edges.top, edges.width(), edges.height(),
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    platformViewShown_[viewId] = true;
}

void Win32View::reloadFonts() { text_->reload(); }

std::optional<std::intptr_t> Win32View::handleTopLevelMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_DPICHANGED:
            // The host resizes the window to the suggested rectangle; the view takes the new
            // ratio once that has happened.
            loop_.post([this] { updateSize(); });
            break;
        case WM_MOVE:
        case WM_WINDOWPOSCHANGED:
            // The overlay is placed in screen coordinates, so it has to be moved along; the view's
            // window follows its parent without help.
            if (overlay_.shown()) {
                POINT origin{0, 0};
                ClientToScreen(window_.get(), &origin);
                overlay_.move(origin);
            }
            break;
        default:
            break;
    }
    // Delegates are asked in the order they were added, and the first to return a value ends the
    // search. The view's own reactions above have already happened by then.
    for (auto& [id, delegate] : delegates_) {
        auto result = delegate(hwnd, message, wParam, static_cast<std::intptr_t>(lParam));
        if (result) return result;
    }
    return std::nullopt;
}

int Win32View::addDelegate(TopLevelMessageDelegate delegate) {
    int id = nextDelegate_++;
    delegates_.emplace_back(id, std::move(delegate));
    return id;
}

void Win32View::removeDelegate(int id) {
    std::erase_if(delegates_, [id](auto& entry) { return entry.first == id; });
}

void Win32View::setClipboardText(const std::string& text) { win32::setClipboardText(window_.get(), text); }

std::string Win32View::clipboardText() { return win32::clipboardText(window_.get()); }

bool Win32View::character(WPARAM wParam) {
    if (!view_ || !view_->wantsTextInput()) return false;
    const auto unit = static_cast<wchar_t>(wParam);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        highSurrogate_ = unit;
        return true;
    }
    std::wstring text;
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
        if (!highSurrogate_) return true;  // half a pair: nothing to type
        text = {highSurrogate_, unit};
    } else if (unit >= 0x20 && unit != 0x7F) {
        text = {unit};
    }
    highSurrogate_ = 0;
    // Control characters (Backspace, Enter, Ctrl+letters) came as keys already.
    if (!text.empty()) view_->textInput({win32::narrow(text), false});
    return true;
}

void Win32View::pointer(PointerEvent::Kind kind, LPARAM lParam, WPARAM wParam) {
    if (!view_) return;
    const double dpr = view_->devicePixelRatio();
    PointerEvent event;
    event.kind = kind;
    event.shift = (wParam & MK_SHIFT) != 0;
    event.position = {GET_X_LPARAM(lParam) / dpr, GET_Y_LPARAM(lParam) / dpr};
    view_->handlePointer(event);
}

bool Win32View::key(WPARAM wParam, bool down) {
    if (!view_) return false;
    KeyEvent event;
    event.down = down;
    // GetKeyState is negative while a key is down, as of the message being handled.
    event.shift = GetKeyState(VK_SHIFT) < 0;
    event.control = GetKeyState(VK_CONTROL) < 0;
    event.alt = GetKeyState(VK_MENU) < 0;
    event.name = keyNameOfVirtualKey(static_cast<unsigned>(wParam));
    switch (wParam) {
        case VK_TAB:
            event.key = Key::tab;
            break;
        case VK_RETURN:
            event.key = Key::enter;
            break;
        case VK_SPACE:
            event.key = Key::space;
            break;
        case VK_ESCAPE:
            event.key = Key::escape;
            break;
        default:
            event.key = Key::other;
            break;
    }
    return view_->handleKey(event);
}

LRESULT Win32View::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND hwnd = window_.get();
    if (imm_)
        if (auto answer = imm_->message(message, wParam, lParam)) return *answer;
    switch (message) {
        case WM_SIZE:
            updateSize();
            return 0;
        case WM_PAINT:
            paint();
            return 0;
        case WM_ERASEBKGND:
            return 1;  // the back buffer covers everything
        case WM_MOUSEMOVE:
            if (!trackingLeave_) {
                TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, hwnd, 0};
                trackingLeave_ = TrackMouseEvent(&track);
            }
            pointer(PointerEvent::Kind::move, lParam);
            return 0;
        case WM_MOUSELEAVE:
            trackingLeave_ = false;
            pointer(PointerEvent::Kind::leave, lParam);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            takeFocus();
            SetCapture(hwnd);
            pointer(PointerEvent::Kind::down, lParam, wParam);
            return 0;
        case WM_LBUTTONUP:
            ReleaseCapture();
            pointer(PointerEvent::Kind::up, lParam);
            return 0;
        case WM_SETCURSOR:
            if (LOWORD(lParam) == HTCLIENT) {
                SetCursor(cursorFor(cursor_));
                return TRUE;
            }
            break;
        case WM_GETDLGCODE:
            return DLGC_WANTALLKEYS | DLGC_WANTTAB;
        case WM_KEYDOWN:
        case WM_KEYUP:
            if (key(wParam, message == WM_KEYDOWN)) return 0;
            break;
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
            // Alt combinations; those nobody takes (Alt+F4, the system menu) go on to Windows.
            if (key(wParam, message == WM_SYSKEYDOWN)) return 0;
            break;
        case WM_XBUTTONDOWN:
            // The pointer's back and forward buttons are keys to the application, as in browsers.
            if (view_) {
                KeyEvent event;
                event.name = GET_XBUTTON_WPARAM(wParam) == XBUTTON1 ? "BrowserBack" : "BrowserForward";
                event.control = GetKeyState(VK_CONTROL) < 0;
                event.alt = GetKeyState(VK_MENU) < 0;
                event.shift = GetKeyState(VK_SHIFT) < 0;
                if (view_->handleKey(event)) return TRUE;
            }
            break;
        case WM_CHAR:
            // Keys are handled as key events; typed characters go to a focused text field. No
            // beep for Enter and Space.
            character(wParam);
            return 0;
        case WM_SETFOCUS:
            // The window is active again (Alt+Tab, a click on its frame) and hands its focus to
            // the view: a native child that had the focus gets it back, so typing goes on where
            // it was; a control of the view keeps it. Not when the view takes the focus itself.
            if (view_ && !takingFocus_)
                if (auto id = view_->focusedPlatformView()) focusPlatformView(*id, true);
            break;
        case WM_KILLFOCUS:
            // The focus went into a native child (a click in the page, or Tab): no control of
            // the view keeps it.
            if (view_)
                if (auto id = platformViewHolding(reinterpret_cast<HWND>(wParam))) view_->platformViewFocused(*id);
            break;
        case WM_GETOBJECT:
            if (uia_)
                if (auto answer = uia_->handleGetObject(wParam, lParam)) return *answer;
            break;
        case WM_DESTROY:
            if (uia_) uia_->disconnect();
            break;
        default:
            break;
    }
    if (message == platformViewFocusOutMessage()) {
        takeFocus();
        if (view_) view_->keyboardFocusEntered(wParam != 0);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK Win32View::windowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<Win32View*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
    return self->handle(message, wParam, lParam);
}

}  // namespace veltrin
