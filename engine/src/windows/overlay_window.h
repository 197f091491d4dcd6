#pragma once

#include <windows.h>

#include "engine/windows/handles.h"

namespace veltrin {

// A 32-bit premultiplied DIB section in a memory DC, which GDI+ can draw into with alpha.
class DibBuffer {
public:
    DibBuffer() = default;
    DibBuffer(const DibBuffer&) = delete;
    DibBuffer& operator=(const DibBuffer&) = delete;
    ~DibBuffer();
    // Keeps the pixels when the size is unchanged.
    bool resize(int width, int height);
    HDC dc() const { return dc_.get(); }
    void* bits() const { return bits_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int stride() const { return width_ * 4; }

private:
    void release();
    win32::UniqueMemoryDc dc_;
    win32::UniqueBitmap bitmap_;
    HGDIOBJ previous_ = nullptr;
    void* bits_ = nullptr;
    int width_ = 0, height_ = 0;
};

// A transparent, click-through window above the view's native children that shows the top
// layer (tooltips, notices): a child window cannot be painted over by its parent, so the top
// layer lives in a layered window owned by the top-level window and follows the view.
class OverlayWindow {
public:
    // Shows the buffer's pixels (premultiplied alpha) at a screen rectangle. `changed`: the part
    // that differs from the pixels shown last (an empty one: nothing), taken only while the
    // window shows at the same place and size; all of them when none is given.
    void show(HWND owner, POINT screenOrigin, const DibBuffer& pixels, const RECT* changed = nullptr);
    void move(POINT screenOrigin);
    void hide();
    bool shown() const { return shown_; }

private:
    win32::UniqueWindow window_;
    bool shown_ = false;
    POINT origin_{};
    SIZE size_{};
};

}  // namespace veltrin
