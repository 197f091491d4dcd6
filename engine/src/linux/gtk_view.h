#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "cairo/pango_text.h"
#include "engine/engine.h"
#include "engine/linux/cairo_ptr.h"
#include "engine/linux/glib_ptr.h"
#include "engine/widgets/view.h"
#include "linux/atk_semantics.h"
#include "linux/frame_damage.h"
#include "linux/frame_log.h"

namespace veltrin {

class EventLoop;
class GtkTextInput;

// The engine's view as a GTK widget: an overlay whose main child is the drawing area for the
// base layer, above it a layer for native children (the web view), and above those a
// transparent drawing area for the top layer (tooltips, notices). The base layer takes the
// engine's input; the two layers above let it through, except where a native child lies,
// which takes its own.
class GtkViewBackend : public ViewBackend, public NativeViewSide {
public:
    GtkViewBackend(EventLoop& loop, const std::string& fontsDirectory);
    ~GtkViewBackend() override;
    GtkViewBackend(const GtkViewBackend&) = delete;
    GtkViewBackend& operator=(const GtkViewBackend&) = delete;

    // Binds the portable view; size is the logical size until GTK allocates the widget.
    void attach(View& view, Size initialSize);
    void detach();
    GtkWidget* widget() const { return overlay_.get(); }
    PangoTextSystem& pango() { return text_; }

    // ViewBackend
    TextSystem& textSystem() override { return text_; }
    std::shared_ptr<Image> loadImage(const std::string& path) override;
    void requestFrame() override;
    void setCursor(Cursor cursor) override;
    void placePlatformView(int viewId, std::optional<Rect> rect) override;
    bool hasNativePlatformViews() const override { return true; }
    bool focusPlatformView(int viewId, bool forward) override;
    void semanticsChanged(const SemanticsNode& root) override;
    void announce(const std::string& text) override;
    void setClipboardText(const std::string& text) override;
    std::string clipboardText() override;
    void textInputChanged(bool active, std::optional<Rect> caret) override;
    void focusView() override;
    bool resumePlatformViewFocus(int viewId) override;

    // NativeViewSide
    void addPlatformView(int viewId, void* nativeView) override;
    void removePlatformView(int viewId) override;
    void* nativeView() override { return overlay_.get(); }
    void* topLevelWindow() override;

    // Draws a frame now, asked for or not.
    void drawNow();
    void afterFirstFrame(std::function<void()> callback);
    static GtkViewBackend* fromWidget(void* widget);

private:
    static gboolean onTick(GtkWidget*, GdkFrameClock*, gpointer self);
    static gboolean onHiddenFrame(gpointer self);
    static gboolean onDrawBase(GtkWidget*, cairo_t*, gpointer self);
    static gboolean onDrawTop(GtkWidget*, cairo_t*, gpointer self);
    static void onSizeAllocate(GtkWidget*, GdkRectangle*, gpointer self);
    static void onScaleChanged(GObject*, GParamSpec*, gpointer self);
    static void onMap(GtkWidget*, gpointer self);
    static void onRealize(GtkWidget*, gpointer self);
    static void onTopRealize(GtkWidget*, gpointer self);
    static gboolean onPointer(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean onKey(GtkWidget*, GdkEventKey*, gpointer self);
    static gboolean onFocusChange(GtkWidget*, GdkEventFocus* event, gpointer self);
    static gboolean onFocus(GtkWidget*, GtkDirectionType direction, gpointer self);
    static void onPlatformViewIsFocus(GObject* child, GParamSpec*, gpointer self);
    static gboolean onPlatformViewKey(GtkWidget* child, GdkEventKey* event, gpointer self);

    bool canDraw() const;
    void settle();
    void renderFrame();
    void applyCursor();
    int scaleFactor() const;
    void syncSize();

    EventLoop& loop_;
    PangoTextSystem text_;
    View* view_ = nullptr;
    GObjectPtr<GtkWidget> overlay_;
    GtkWidget* base_ = nullptr;      // owned by overlay_
    GtkWidget* platform_ = nullptr;  // owned by overlay_
    GtkWidget* top_ = nullptr;       // owned by overlay_
    // A layer's frame on screen and the spare one the next frame is drawn into; the shown one
    // lies at `shownAt` in the view (device pixels: the base layer's covers what no native child
    // hides, the top layer's only what it draws).
    struct Layer {
        CairoSurfacePtr shown, spare;
        PixelRect shownAt;
    };
    // The recorded frame's `area` (device pixels) becomes the layer's frame on screen; none:
    // nothing of the layer shows.
    void present(Layer& layer, GtkWidget* widget, bool rescaled, cairo_surface_t* recording,
                 const std::optional<PixelRect>& area);
    void queueDeviceArea(GtkWidget* widget, const PixelRect& area);
    void paintSurface(cairo_t* cr, const Layer& layer);
    Layer baseLayer_, topLayer_;
    int surfaceScale_ = 0;
    guint tick_ = 0;
    guint hiddenFrame_ = 0;
    Size size_{};
    Cursor cursor_ = Cursor::basic;
    std::unique_ptr<GtkTextInput> textInput_;
    std::map<int, GtkWidget*> platformViews_;
    // Where each shown platform view is, in the layer's pixels: the layer takes input there only.
    std::map<int, cairo_rectangle_int_t> placedAt_;
    void shapePlatformInput();
    static void onPlatformLayerRealize(GtkWidget*, gpointer self);
    static void onPlatformLayerAllocated(GtkWidget*, GdkRectangle*, gpointer self);
    // The last Tab a native child was given: its time and the child's id.
    struct NativeTab {
        guint32 time = 0;
        int viewId = 0;
    } nativeTab_;  // children of platform_
    std::unique_ptr<AtkSemantics> semantics_;
    std::uint64_t frames_ = 0;
    std::vector<std::function<void()>> afterFirstFrame_;
    std::unique_ptr<FrameLog> frameLog_;
};

}  // namespace veltrin
