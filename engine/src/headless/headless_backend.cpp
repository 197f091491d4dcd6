/*
 * Runs an engine without a window: frames are painted into a cairo image in memory that can be
 * saved or read pixel by pixel. HeadlessBackend serves as both the view's backend and the native
 * side. HeadlessEngine ties it to a loop whose clock moves when told to, and draws a frame only
 * where one has been requested while it pumps, advances or waits.
 */
#include "engine/headless.h"

#include <cmath>
#include <cstddef>

#include "cairo/cairo_canvas.h"
#include "cairo/pango_text.h"

namespace veltrin {

struct HeadlessBackend::Surface {
    CairoSurfacePtr surface;
};

HeadlessBackend::HeadlessBackend(const std::string& fontsDirectory)
    : surface_(std::make_unique<Surface>()), text_(std::make_unique<PangoTextSystem>(fontsDirectory)) {}

// Defaulted here, where Surface is a complete type, as its unique_ptr needs to delete it.
HeadlessBackend::~HeadlessBackend() = default;

TextSystem& HeadlessBackend::textSystem() { return *text_; }

std::shared_ptr<Image> HeadlessBackend::loadImage(const std::string& path) { return loadPngImage(path); }

void HeadlessBackend::placePlatformView(int viewId, std::optional<Rect> rect) { platformViews_[viewId] = rect; }

void HeadlessBackend::render(View& view, Milliseconds frameTime) {
    // Cleared before drawing, so a request made while this frame is drawn survives for the next
    // one.
    frameRequested_ = false;
    scale_ = view.devicePixelRatio();
    // Rounded up so a partly covered pixel is kept: a width of 100.5 at scale 1.5 is 150.75,
    // giving 151 pixels.
    int w = static_cast<int>(std::ceil(view.size().width * scale_));
    int h = static_cast<int>(std::ceil(view.size().height * scale_));
    surface_->surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    CairoPtr cr(cairo_create(surface_->surface.get()));
    CairoCanvas canvas(cr.get(), scale_);
    // One surface: the top layer is painted after the base layer, as on screen.
    view.drawFrame(canvas, canvas, frameTime);
    cairo_surface_flush(surface_->surface.get());
}

bool HeadlessBackend::writePng(const std::string& path) const {
    if (!surface_->surface) return false;
    return cairo_surface_write_to_png(surface_->surface.get(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

// Takes logical coordinates and returns ARGB with straight alpha. The result is 0 before the first
// frame, outside the image and where the pixel is fully transparent.
std::uint32_t HeadlessBackend::pixel(double x, double y) const {
    auto* s = surface_->surface.get();
    if (!s) return 0;
    int px = static_cast<int>(x * scale_), py = static_cast<int>(y * scale_);
    if (px < 0 || py < 0 || px >= cairo_image_surface_get_width(s) || py >= cairo_image_surface_get_height(s)) return 0;
    auto* row = cairo_image_surface_get_data(s) + static_cast<std::ptrdiff_t>(py) * cairo_image_surface_get_stride(s);
    std::uint32_t v = reinterpret_cast<std::uint32_t*>(row)[px];
    std::uint32_t a = v >> 24;
    if (a == 0) return 0;
    // Cairo stores colours multiplied by alpha; this divides it out, rounding to nearest. With
    // alpha 128, a stored 64 becomes (64 * 255 + 64) / 128 = 128.
    auto un = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
    return (a << 24) | (un((v >> 16) & 0xFF) << 16) | (un((v >> 8) & 0xFF) << 8) | un(v & 0xFF);
}

HeadlessEngine::HeadlessEngine(EngineProject project, std::filesystem::path baseDirectory, Size size,
                               double devicePixelRatio) {
    // Worked out before project and baseDirectory are moved into the engine below.
    std::filesystem::path assets(project.assetsPath);
    if (!assets.is_absolute()) assets = baseDirectory / assets;
    backend_ = std::make_unique<HeadlessBackend>((assets / "fonts").string());
    engine_ = std::make_unique<Engine>(loop_, *backend_, *backend_, std::move(project), std::move(baseDirectory));
    engine_->view().setSize(size, devicePixelRatio);
}

HeadlessEngine::~HeadlessEngine() {
    // Queued work may still point at the engine, so the loop runs dry while the engine exists.
    // Only then is the engine destroyed, and what that leaves queued is discarded.
    engine_->shutdown();
    loop_.runUntilIdle();
    engine_.reset();
    loop_.discardPending();
}

Status HeadlessEngine::start() { return engine_->start(); }

void HeadlessEngine::drawFrame() { backend_->render(engine_->view(), loop_.now()); }

void HeadlessEngine::pump() {
    // Work and frames until the loop is quiet; an animation's request for the next frame alone
    // does not keep this going, since the clock stands still here.
    for (int i = 0; i < 100; ++i) {
        // The limit of 100 rounds ends the pump even if every frame posts new work.
        int before = loop_.runUntilIdle();
        if (backend_->frameRequested()) drawFrame();
        int after = loop_.runUntilIdle();
        if (before == 0 && after == 0) break;
    }
}

void HeadlessEngine::advance(Milliseconds by, Milliseconds frameInterval) {
    Milliseconds end = loop_.now() + by;
    pump();
    while (loop_.now() < end) {
        // The last step is cut to land exactly on the end: 40 ms at an interval of 16 goes 16, 16,
        // 8. The interval must be positive for the clock to move.
        loop_.advance(std::min(frameInterval, end - loop_.now()));
        if (backend_->frameRequested()) drawFrame();
        loop_.runUntilIdle();
    }
    pump();
}

bool HeadlessEngine::runUntil(const std::function<bool()>& predicate, Milliseconds realTimeLimit) {
    bool result = loop_.runUntil(
        [&] {
            // Frames are drawn while waiting, since the predicate may depend on work that a frame
            // sets off.
            if (backend_->frameRequested()) drawFrame();
            return predicate();
        },
        realTimeLimit);
    pump();
    // The pump may have made the predicate true after the time limit, so it is asked once more; an
    // earlier success stands.
    return result || predicate();
}

}  // namespace veltrin
