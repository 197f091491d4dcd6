/*
 * Puts a premultiplied 32-bit pixel buffer on screen as a layered window. DibBuffer owns the
 * memory DC and bitmap that are drawn into; OverlayWindow creates its window on the first show()
 * and copies the buffer to it. The place, size and visibility it remembers decide whether a later
 * show() may copy just the changed part, so move() and hide() keep them current.
 */
#include "overlay_window.h"

namespace veltrin {

DibBuffer::~DibBuffer() { release(); }

// The DC gets its first bitmap back before ours is deleted, because GDI does not delete a bitmap
// that is still selected into a DC.
void DibBuffer::release() {
    if (dc_ && previous_) SelectObject(dc_.get(), previous_);
    previous_ = nullptr;
    bitmap_.reset();
    dc_.reset();
    bits_ = nullptr;
    width_ = height_ = 0;
}

// On failure or a non-positive size the buffer is left empty at 0 by 0, with the old pixels gone.
bool DibBuffer::resize(int width, int height) {
    if (width == width_ && height == height_ && bits_) return true;
    release();
    if (width <= 0 || height <= 0) return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down rows, as GDI+ bitmaps have them
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc_.reset(CreateCompatibleDC(nullptr));
    if (!dc_) return false;
    bitmap_.reset(CreateDIBSection(dc_.get(), &info, DIB_RGB_COLORS, &bits_, nullptr, 0));
    if (!bitmap_ || !bits_) {
        release();
        return false;
    }
    previous_ = SelectObject(dc_.get(), bitmap_.get());
    width_ = width;
    height_ = height;
    return true;
}

namespace {
constexpr wchar_t kOverlayClass[] = L"VeltrinEngineOverlay";
}

void OverlayWindow::show(HWND owner, POINT origin, const DibBuffer& pixels, const RECT* changed) {
    if (!window_) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = kOverlayClass;
        RegisterClassW(&wc);
        window_.reset(CreateWindowExW(WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW,
                                      kOverlayClass, L"", WS_POPUP, origin.x, origin.y, pixels.width(), pixels.height(),
                                      owner, nullptr, GetModuleHandleW(nullptr), nullptr));
        if (!window_) return;
    }
    SIZE size{pixels.width(), pixels.height()};
    // A partial copy needs the last frame still in place, so a first show, a move, a new size or a
    // null `changed` copies everything.
    const bool same = shown_ && origin.x == origin_.x && origin.y == origin_.y && size.cx == size_.cx &&
                      size.cy == size_.cy && changed;
    if (same && IsRectEmpty(changed)) return;
    POINT source{0, 0};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    UPDATELAYEREDWINDOWINFO update{};
    update.cbSize = sizeof(update);
    update.hdcSrc = pixels.dc();
    update.pptDst = &origin;
    update.psize = &size;
    update.pptSrc = &source;
    update.pblend = &blend;
    update.dwFlags = ULW_ALPHA;
    // Only what changed is copied: a full-window layer is many megabytes a frame.
    update.prcDirty = same ? changed : nullptr;
    UpdateLayeredWindowIndirect(window_.get(), &update);
    origin_ = origin;
    size_ = size;
    if (!shown_) ShowWindow(window_.get(), SW_SHOWNOACTIVATE);
    shown_ = true;
}

void OverlayWindow::move(POINT origin) {
    if (!shown_) return;
    SetWindowPos(window_.get(), nullptr, origin.x, origin.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Remembered so that the next show() at this place can still copy only the changed part.
    origin_ = origin;
}

void OverlayWindow::hide() {
    if (shown_ && window_) ShowWindow(window_.get(), SW_HIDE);
    // With this cleared, the next show() copies the whole buffer and makes the window visible
    // again.
    shown_ = false;
}

}  // namespace veltrin
