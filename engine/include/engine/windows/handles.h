#pragma once

#include <windows.h>

#include <utility>

namespace veltrin::win32 {

// Move-only owner of one native handle, released with its traits' `close`. A handle kind whose
// "no handle" is not zero (files: INVALID_HANDLE_VALUE) says so with `Traits::none()`.
template <typename Handle, typename Traits>
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(Handle h) : h_(h) {}
    UniqueHandle(UniqueHandle&& o) noexcept : h_(std::exchange(o.h_, none())) {}
    UniqueHandle& operator=(UniqueHandle&& o) noexcept {
        if (this != &o) reset(std::exchange(o.h_, none()));
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { reset(); }

    Handle get() const { return h_; }
    explicit operator bool() const { return h_ != none(); }
    Handle release() { return std::exchange(h_, none()); }
    void reset(Handle h = none()) {
        if (h_ != none()) Traits::close(h_);
        h_ = h;
    }

    static Handle none() {
        if constexpr (requires { Traits::none(); })
            return Traits::none();
        else
            return Handle{};
    }

private:
    Handle h_ = none();
};

struct WindowTraits {
    static void close(HWND h) { DestroyWindow(h); }
};
struct ModuleTraits {
    static void close(HMODULE h) { FreeLibrary(h); }
};
struct GdiObjectTraits {
    static void close(HGDIOBJ h) { DeleteObject(h); }
};
struct MemoryDcTraits {
    static void close(HDC h) { DeleteDC(h); }
};

// A file's handle; `closeFile` closes it now, for the caller to know whether the last writes
// went through.
struct FileTraits {
    static HANDLE none() { return INVALID_HANDLE_VALUE; }
    static void close(HANDLE h) { CloseHandle(h); }
};

using UniqueWindow = UniqueHandle<HWND, WindowTraits>;
using UniqueModule = UniqueHandle<HMODULE, ModuleTraits>;
using UniqueBitmap = UniqueHandle<HGDIOBJ, GdiObjectTraits>;
using UniqueMemoryDc = UniqueHandle<HDC, MemoryDcTraits>;
using UniqueFile = UniqueHandle<HANDLE, FileTraits>;

// Closes the file now: false when Windows reports that the close failed (the last writes may
// not have reached the disk).
inline bool closeFile(UniqueFile& file) {
    const HANDLE handle = file.release();
    return handle != INVALID_HANDLE_VALUE && CloseHandle(handle) != 0;
}

// Keeps an object selected into a device context for a scope.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;
    ~SelectedObject() { SelectObject(dc_, previous_); }

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// A window's device context for a scope.
class WindowDc {
public:
    explicit WindowDc(HWND window) : window_(window), dc_(GetDC(window)) {}
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    ~WindowDc() {
        if (dc_) ReleaseDC(window_, dc_);
    }
    HDC get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

// A function looked up at run time, typed; null when the module or the function is missing.
template <typename Function>
Function procAddress(HMODULE module, const char* name) {
    if (!module) return nullptr;
    // Through the generic function type, which GCC accepts as a cast between function types.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

}  // namespace veltrin::win32
