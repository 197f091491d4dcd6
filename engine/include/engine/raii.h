#pragma once

#include <memory>

// Owning handles for C library objects: each releases with its library's own function, so
// nothing calls a release function by hand. The handles of one platform's libraries are in its
// header group (engine/linux/cairo_ptr.h, engine/linux/glib_ptr.h).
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
