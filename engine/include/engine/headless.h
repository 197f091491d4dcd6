#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/headless_loop.h"

namespace veltrin {

class PangoTextSystem;

// An off-screen view: frames go to a cairo image surface that can be saved as PNG or read back
// pixel by pixel. Platform views show as flat placeholders.
class HeadlessBackend : public ViewBackend, public NativeViewSide {
public:
    explicit HeadlessBackend(const std::string& fontsDirectory);
    ~HeadlessBackend() override;

    TextSystem& textSystem() override;
    std::shared_ptr<Image> loadImage(const std::string& path) override;
    void requestFrame() override { frameRequested_ = true; }
    void setCursor(Cursor cursor) override { cursor_ = cursor; }
    void placePlatformView(int viewId, std::optional<Rect> rect) override;
    bool hasNativePlatformViews() const override { return false; }
    void semanticsChanged(const SemanticsNode&) override { ++semanticsUpdates_; }
    void announce(const std::string& text) override { announcements_.push_back(text); }

    void addPlatformView(int viewId, void*) override { platformViews_[viewId] = std::nullopt; }
    void removePlatformView(int viewId) override { platformViews_.erase(viewId); }
    void* nativeView() override { return nullptr; }
    void* topLevelWindow() override { return nullptr; }

    bool frameRequested() const { return frameRequested_; }
    Cursor cursor() const { return cursor_; }
    // Where each known platform view was last placed (nullopt: hidden).
    const std::map<int, std::optional<Rect>>& platformViews() const { return platformViews_; }
    // What the view announced to assistive technology, oldest first, and how often its
    // semantics tree changed.
    const std::vector<std::string>& announcements() const { return announcements_; }
    int semanticsUpdates() const { return semanticsUpdates_; }

    // Draws one frame of the view into a fresh surface of its physical size.
    void render(View& view, Milliseconds frameTime);
    bool writePng(const std::string& path) const;
    // The pixel at a logical position of the last frame, as 0xAARRGGBB (unpremultiplied).
    std::uint32_t pixel(double x, double y) const;

private:
    struct Surface;
    std::unique_ptr<Surface> surface_;
    std::unique_ptr<PangoTextSystem> text_;
    bool frameRequested_ = false;
    Cursor cursor_ = Cursor::basic;
    double scale_ = 1;
    std::map<int, std::optional<Rect>> platformViews_;
    std::vector<std::string> announcements_;
    int semanticsUpdates_ = 0;
};

// A whole engine without a display: loop, backend and engine together, for tests and the
// off-screen renderer.
class HeadlessEngine {
public:
    // baseDirectory holds the project's relative paths (the bundle directory).
    HeadlessEngine(EngineProject project, std::filesystem::path baseDirectory, Size size, double devicePixelRatio = 1);
    ~HeadlessEngine();

    HeadlessLoop& loop() { return loop_; }
    HeadlessBackend& backend() { return *backend_; }
    Engine& engine() { return *engine_; }
    View& view() { return engine_->view(); }

    Status start();
    // Runs queued work and draws a frame when one was asked for; repeats until quiet.
    void pump();
    // Moves the virtual clock forward in frame-sized steps, drawing frames as they are asked for.
    void advance(Milliseconds by, Milliseconds frameInterval = Milliseconds(16));
    // Draws a frame now, asked for or not.
    void drawFrame();
    bool runUntil(const std::function<bool()>& predicate, Milliseconds realTimeLimit = Milliseconds(10000));

private:
    HeadlessLoop loop_;
    CurrentLoop current_{loop_};
    std::unique_ptr<HeadlessBackend> backend_;
    std::unique_ptr<Engine> engine_;
};

}  // namespace veltrin
