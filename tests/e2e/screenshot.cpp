/*
 * Captures the whole screen to a PNG with an external command, loads it through cairo and answers
 * pixel queries from that still image.
 */
#include "screenshot.h"

#include <cairo.h>

#include <cstddef>
#include <filesystem>

#include "session.h"

namespace e2e {

Screenshot Screenshot::take(const std::string& name) {
    std::filesystem::create_directories(VELTRIN_E2E_OUTPUT_DIR);
    Screenshot shot;
    shot.path_ = std::string(VELTRIN_E2E_OUTPUT_DIR) + "/" + name + ".png";
    run("import -window root png24:" + shot.path_ + " 2>/dev/null");
    cairo_surface_t* surface = cairo_image_surface_create_from_png(shot.path_.c_str());
    // On failure cairo returns an error surface, not null; the shot stays empty and rgb() then
    // gives 0 everywhere.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return shot;
    }
    shot.surface_ =
        std::shared_ptr<void>(surface, [](void* s) { cairo_surface_destroy(static_cast<cairo_surface_t*>(s)); });
    return shot;
}

std::uint32_t Screenshot::rgb(int x, int y) const {
    auto* s = static_cast<cairo_surface_t*>(surface_.get());
    if (!s || x < 0 || y < 0 || x >= cairo_image_surface_get_width(s) || y >= cairo_image_surface_get_height(s))
        return 0;
    // The stride is in bytes and may include padding, so the row is found before pixels are
    // indexed.
    auto* row = cairo_image_surface_get_data(s) + static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(s);
    // The mask drops the unused top byte: 0xFFE6E6E6 becomes 0xE6E6E6.
    return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFF;
}

// Pixels outside the image read as 0, so they count as matches for black.
int Screenshot::count(int x, int y, int width, int height, std::uint32_t color) const {
    int n = 0;
    for (int j = y; j < y + height; ++j)
        for (int i = x; i < x + width; ++i)
            if (rgb(i, j) == color) ++n;
    return n;
}

}  // namespace e2e
