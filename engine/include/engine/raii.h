#pragma once

#include <memory>

// Owning handles for C library objects: each releases with its library's own function, so
// nothing calls a release function by hand.
namespace veltrin {

template <typename T, void (*Release)(T*)>
struct CReleaser {
    void operator()(T* p) const noexcept {
        if (p) Release(p);
    }
};
template <typename T, void (*Release)(T*)>
using CHandle = std::unique_ptr<T, CReleaser<T, Release>>;

}  // namespace veltrin

#if __has_include(<cairo.h>)
#include <cairo.h>
namespace veltrin {
using CairoSurfacePtr = CHandle<cairo_surface_t, cairo_surface_destroy>;
using CairoPtr = CHandle<cairo_t, cairo_destroy>;
}  // namespace veltrin
#endif

#if __has_include(<glib-object.h>)
#include <glib-object.h>
namespace veltrin {
// A strong reference to a GObject; adopts a reference the caller already owns.
template <typename T>
class GObjectPtr {
public:
    GObjectPtr() = default;
    static GObjectPtr adopt(T* p) { return GObjectPtr(p); }
    static GObjectPtr retain(T* p) { return GObjectPtr(p ? static_cast<T*>(g_object_ref(p)) : nullptr); }
    GObjectPtr(GObjectPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    GObjectPtr& operator=(GObjectPtr&& o) noexcept {
        if (this != &o) {
            reset();
            p_ = o.p_;
            o.p_ = nullptr;
        }
        return *this;
    }
    GObjectPtr(const GObjectPtr&) = delete;
    GObjectPtr& operator=(const GObjectPtr&) = delete;
    ~GObjectPtr() { reset(); }
    void reset() {
        if (p_) g_object_unref(p_);
        p_ = nullptr;
    }
    T* get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    explicit GObjectPtr(T* p) : p_(p) {}
    T* p_ = nullptr;
};
}  // namespace veltrin
#endif
