#include "linux/gtk_view.h"

#include <malloc.h>

#include <cmath>
#include <vector>

#include "cairo/cairo_canvas.h"
#include "engine/linux/gtk_view.h"
#include "linux/frame_damage.h"
#include "linux/gtk_input.h"
#include "linux/gtk_text_input.h"

namespace veltrin {

namespace {
bool isTab(guint keyval) { return keyval == GDK_KEY_Tab || keyval == GDK_KEY_ISO_Left_Tab || keyval == GDK_KEY_KP_Tab; }

constexpr const char* kBackendKey = "veltrin-view-backend";
constexpr const char* kPlatformViewIdKey = "veltrin-platform-view-id";
// Frames while the window is not yet mapped (the first one above all) come from a timer at
// about the display's pace, since a frame clock only runs for a mapped window.
constexpr guint kHiddenFrameIntervalMs = 16;
}  // namespace

GtkViewBackend::GtkViewBackend(EventLoop& loop, const std::string& fontsDirectory)
    : loop_(loop), text_(fontsDirectory) {
    GtkWidget* overlay = gtk_overlay_new();
    overlay_ = GObjectPtr<GtkWidget>::adopt(GTK_WIDGET(g_object_ref_sink(overlay)));
    g_object_set_data(G_OBJECT(overlay), kBackendKey, this);

    base_ = newSemanticsDrawingArea();
    gtk_widget_set_can_focus(base_, TRUE);
    gtk_widget_add_events(base_, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                     GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK | GDK_KEY_PRESS_MASK |
                                     GDK_KEY_RELEASE_MASK);
    gtk_container_add(GTK_CONTAINER(overlay), base_);

    semantics_ = std::make_unique<AtkSemantics>(base_, [this](int viewId) -> GtkWidget* {
        auto it = platformViews_.find(viewId);
        return it == platformViews_.end() ? nullptr : it->second;
    });

    platform_ = newPlatformViewLayer();
    gtk_widget_set_halign(platform_, GTK_ALIGN_FILL);
    gtk_widget_set_valign(platform_, GTK_ALIGN_FILL);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), platform_);
    // Input reaches the native children only where they are, and the base layer everywhere else,
    // through the layer's input shape. Not by letting the layer's window pass input through: GDK
    // then finds the windows that a native child puts over itself (a web view's script dialogs)
    // at an offset from where they are drawn, by the child's distance from the layer's origin.
    // Set again whenever the layer's window is made, shown or sized: GDK may reset it then.
    g_signal_connect(platform_, "realize", G_CALLBACK(&GtkViewBackend::onPlatformLayerRealize), this);
    g_signal_connect(platform_, "map", G_CALLBACK(&GtkViewBackend::onPlatformLayerRealize), this);
    g_signal_connect_after(platform_, "size-allocate", G_CALLBACK(&GtkViewBackend::onPlatformLayerAllocated), this);

    top_ = gtk_drawing_area_new();
    gtk_widget_set_halign(top_, GTK_ALIGN_FILL);
    gtk_widget_set_valign(top_, GTK_ALIGN_FILL);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), top_);
    gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(overlay), top_, TRUE);
    // Both layers above the base carry nothing of their own for assistive technology: what the
    // top layer paints and the native children are reached through the base's semantics tree.
    atk_object_set_role(gtk_widget_get_accessible(platform_), ATK_ROLE_REDUNDANT_OBJECT);
    atk_object_set_role(gtk_widget_get_accessible(top_), ATK_ROLE_REDUNDANT_OBJECT);

    g_signal_connect(base_, "draw", G_CALLBACK(&GtkViewBackend::onDrawBase), this);
    g_signal_connect(top_, "draw", G_CALLBACK(&GtkViewBackend::onDrawTop), this);
    g_signal_connect(base_, "size-allocate", G_CALLBACK(&GtkViewBackend::onSizeAllocate), this);
    g_signal_connect(base_, "notify::scale-factor", G_CALLBACK(&GtkViewBackend::onScaleChanged), this);
    g_signal_connect(base_, "map", G_CALLBACK(&GtkViewBackend::onMap), this);
    g_signal_connect(base_, "realize", G_CALLBACK(&GtkViewBackend::onRealize), this);
    g_signal_connect(top_, "realize", G_CALLBACK(&GtkViewBackend::onTopRealize), this);
    for (const char* signal : {"motion-notify-event", "button-press-event", "button-release-event",
                               "enter-notify-event", "leave-notify-event"})
        g_signal_connect(base_, signal, G_CALLBACK(&GtkViewBackend::onPointer), this);
    g_signal_connect(base_, "key-press-event", G_CALLBACK(&GtkViewBackend::onKey), this);
    g_signal_connect(base_, "key-release-event", G_CALLBACK(&GtkViewBackend::onKey), this);
    g_signal_connect(base_, "focus", G_CALLBACK(&GtkViewBackend::onFocus), this);
    g_signal_connect(base_, "focus-in-event", G_CALLBACK(&GtkViewBackend::onFocusChange), this);
    g_signal_connect(base_, "focus-out-event", G_CALLBACK(&GtkViewBackend::onFocusChange), this);
    textInput_ = std::make_unique<GtkTextInput>(base_, [this] { return view_; });
    gtk_widget_show_all(overlay);
    frameLog_ = FrameLog::fromEnvironment();
    if (frameLog_) frameLog_->follow(base_);
}

GtkViewBackend::~GtkViewBackend() {
    detach();
    frameLog_.reset();
    g_object_set_data(G_OBJECT(overlay_.get()), kBackendKey, nullptr);
    g_signal_handlers_disconnect_by_data(base_, this);
    g_signal_handlers_disconnect_by_data(top_, this);
    for (auto& [id, child] : platformViews_) g_signal_handlers_disconnect_by_data(child, this);
    textInput_.reset();
    semantics_.reset();
    // Takes the view out of the window that holds it; our own reference goes with overlay_.
    gtk_widget_destroy(overlay_.get());
}

void GtkViewBackend::attach(View& view, Size initialSize) {
    view_ = &view;
    semantics_->setView(view_);
    size_ = initialSize;
    view_->setSize(size_, scaleFactor());
}

void GtkViewBackend::detach() {
    if (tick_) gtk_widget_remove_tick_callback(base_, tick_);
    tick_ = 0;
    if (hiddenFrame_) g_source_remove(hiddenFrame_);
    hiddenFrame_ = 0;
    view_ = nullptr;
    if (semantics_) semantics_->setView(nullptr);
    afterFirstFrame_.clear();
}

GtkViewBackend* GtkViewBackend::fromWidget(void* widget) {
    if (!widget || !G_IS_OBJECT(widget)) return nullptr;
    return static_cast<GtkViewBackend*>(g_object_get_data(G_OBJECT(widget), kBackendKey));
}

void* GtkViewBackend::topLevelWindow() {
    GtkWidget* top = gtk_widget_get_toplevel(overlay_.get());
    return top && gtk_widget_is_toplevel(top) && GTK_IS_WINDOW(top) ? top : nullptr;
}

int GtkViewBackend::scaleFactor() const { return std::max(1, gtk_widget_get_scale_factor(base_)); }

std::shared_ptr<Image> GtkViewBackend::loadImage(const std::string& path) { return loadPngImage(path); }

void GtkViewBackend::requestFrame() {
    if (!view_) return;
    if (gtk_widget_get_mapped(base_)) {
        if (!tick_) tick_ = gtk_widget_add_tick_callback(base_, &GtkViewBackend::onTick, this, nullptr);
    } else if (!hiddenFrame_) {
        hiddenFrame_ = g_timeout_add(kHiddenFrameIntervalMs, &GtkViewBackend::onHiddenFrame, this);
    }
}

bool GtkViewBackend::canDraw() const {
    // Until the application has made its root there is nothing to show; such a frame must not
    // count as the first one, which shows the window.
    return view_ && view_->rootElement();
}

gboolean GtkViewBackend::onTick(GtkWidget*, GdkFrameClock*, gpointer data) {
    auto* self = static_cast<GtkViewBackend*>(data);
    if (self->canDraw() && self->view_->needsFrame()) self->renderFrame();
    if (self->view_ && self->view_->needsFrame()) return G_SOURCE_CONTINUE;
    self->tick_ = 0;
    self->settle();
    return G_SOURCE_REMOVE;
}

gboolean GtkViewBackend::onHiddenFrame(gpointer data) {
    auto* self = static_cast<GtkViewBackend*>(data);
    self->hiddenFrame_ = 0;
    if (self->canDraw() && self->view_->needsFrame()) self->renderFrame();
    // The next frame, if the one just drawn asked for it, comes from whichever source fits now:
    // drawing the first frame may have shown the window.
    if (self->view_ && self->view_->needsFrame()) self->requestFrame();
    return G_SOURCE_REMOVE;
}

void GtkViewBackend::settle() {
    // No frame is coming for now. The base layer keeps its spare surface (as large as what shows
    // of the layer) for the next frame: drawing the first frame after a pause into a freshly
    // allocated surface costs the fault of each of its pages, tens of milliseconds on a busy
    // machine when the page's view is hidden and the layer fills the window, and that first frame
    // is the one that shows something new. The top layer's spare is only as large as what it
    // last drew, so it goes, and so does what drawing left in the allocator's free lists.
    topLayer_.spare.reset();
    malloc_trim(0);
}

void GtkViewBackend::onMap(GtkWidget*, gpointer data) {
    auto* self = static_cast<GtkViewBackend*>(data);
    if (self->hiddenFrame_) {
        g_source_remove(self->hiddenFrame_);
        self->hiddenFrame_ = 0;
        self->requestFrame();
    }
}

void GtkViewBackend::onRealize(GtkWidget*, gpointer data) {
    auto* self = static_cast<GtkViewBackend*>(data);
    self->applyCursor();
    if (self->textInput_) self->textInput_->realized();
}

gboolean GtkViewBackend::onFocusChange(GtkWidget*, GdkEventFocus* event, gpointer data) {
    auto* self = static_cast<GtkViewBackend*>(data);
    if (self->textInput_) self->textInput_->widgetFocus(event->in != 0);
    return FALSE;
}

void GtkViewBackend::setClipboardText(const std::string& text) {
    gtk_clipboard_set_text(gtk_widget_get_clipboard(base_, GDK_SELECTION_CLIPBOARD), text.c_str(),
                           static_cast<gint>(text.size()));
}

std::string GtkViewBackend::clipboardText() {
    // Waits for the owner of the clipboard (another program, maybe) to hand its text over.
    gchar* text = gtk_clipboard_wait_for_text(gtk_widget_get_clipboard(base_, GDK_SELECTION_CLIPBOARD));
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

void GtkViewBackend::focusView() {
    // Within its window only: gtk_widget_grab_focus does not raise or activate it.
    if (!gtk_widget_is_focus(base_)) gtk_widget_grab_focus(base_);
}

void GtkViewBackend::textInputChanged(bool active, std::optional<Rect> caret) {
    if (textInput_) textInput_->changed(active, caret);
}

void GtkViewBackend::onTopRealize(GtkWidget* widget, gpointer) {
    // The overlay lets input through its own window for the top layer, but the drawing area
    // has a window of its own inside that one, which would take every event: let it through
    // too, so input reaches the base layer and the native children below.
    if (GdkWindow* window = gtk_widget_get_window(widget)) gdk_window_set_pass_through(window, TRUE);
}

void GtkViewBackend::onPlatformLayerRealize(GtkWidget*, gpointer data) {
    static_cast<GtkViewBackend*>(data)->shapePlatformInput();
}

void GtkViewBackend::onPlatformLayerAllocated(GtkWidget*, GdkRectangle*, gpointer data) {
    static_cast<GtkViewBackend*>(data)->shapePlatformInput();
}

void GtkViewBackend::shapePlatformInput() {
    GdkWindow* window = gtk_widget_get_window(platform_);
    if (!window || window == gtk_widget_get_window(overlay_.get())) return;
    CHandle<cairo_region_t, cairo_region_destroy> region(cairo_region_create());
    for (const auto& [id, rect] : placedAt_) cairo_region_union_rectangle(region.get(), &rect);
    gdk_window_input_shape_combine_region(window, region.get(), 0, 0);
}

void GtkViewBackend::drawNow() {
    if (!canDraw()) return;
    renderFrame();
    if (view_ && view_->needsFrame()) requestFrame();
}

void GtkViewBackend::renderFrame() {
    if (!gtk_widget_get_mapped(base_)) {
        // Not shown yet, so not yet allocated: the view will fill the window at the size the
        // window is going to have, which is what the first frame must be laid out for.
        if (auto* window = static_cast<GtkWindow*>(topLevelWindow())) {
            int width = 0, height = 0;
            gtk_window_get_default_size(window, &width, &height);
            if (width > 0 && height > 0) {
                size_ = Size{static_cast<double>(width), static_cast<double>(height)};
                view_->setSize(size_, scaleFactor());
            }
        }
    }
    const std::int64_t started = FrameLog::now();
    int scale = scaleFactor();
    int width = std::max(1, static_cast<int>(std::ceil(size_.width * scale)));
    int height = std::max(1, static_cast<int>(std::ceil(size_.height * scale)));
    // Both layers are recorded first and get pixels after. The base layer gets them only for
    // what no native child covers: with the page's web view shown, that is the toolbar, a strip
    // instead of two surfaces of the window's size (the one shown and the spare). Where the
    // children are is known once the frame is drawn, which places them. The top layer is empty
    // most of the time (no tooltip, no notice): it gets pixels only for what was drawn, so an
    // empty one costs no memory and a notice costs a surface of its own size.
    CairoSurfacePtr baseRecording(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr));
    CairoPtr baseCr(cairo_create(baseRecording.get()));
    CairoSurfacePtr recording(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr));
    CairoPtr topCr(cairo_create(recording.get()));
    bool rescaled = surfaceScale_ != scale;
    surfaceScale_ = scale;
    {
        CairoCanvas base(baseCr.get(), scale);
        CairoCanvas top(topCr.get(), scale);
        view_->drawFrame(base, top, loop_.now());
    }
    baseCr.reset();
    topCr.reset();
    const std::int64_t drawn = FrameLog::now();
    std::vector<PixelRect> covers;
    covers.reserve(placedAt_.size());
    for (const auto& [id, rect] : placedAt_) covers.push_back(PixelRect{rect.x, rect.y, rect.width, rect.height});
    present(baseLayer_, base_, rescaled, baseRecording.get(), uncoveredArea(width, height, scale, covers));
    const std::int64_t basePresented = FrameLog::now();
    double inkX = 0, inkY = 0, inkWidth = 0, inkHeight = 0;
    cairo_recording_surface_ink_extents(recording.get(), &inkX, &inkY, &inkWidth, &inkHeight);
    present(topLayer_, top_, rescaled, recording.get(), inkArea(inkX, inkY, inkWidth, inkHeight, width, height));
    if (frameLog_) frameLog_->engineFrame(started, drawn, basePresented, FrameLog::now());
    ++frames_;
    auto callbacks = std::move(afterFirstFrame_);
    afterFirstFrame_.clear();
    for (auto& callback : callbacks) callback();
}

void GtkViewBackend::present(Layer& layer, GtkWidget* widget, bool rescaled, cairo_surface_t* recording,
                             const std::optional<PixelRect>& area) {
    if (!area) {
        // Nothing of the layer shows: what it showed goes (all of the widget is drawn again, as
        // when it moves), and so do its surfaces until it has something again.
        if (!layer.shown) return;
        gtk_widget_queue_draw(widget);
        layer.shown.reset();
        layer.spare.reset();
        return;
    }
    // Drawn afresh into the spare surface, which then replaces the one on screen.
    const PixelRect at = *area;
    if (!layer.spare || cairo_image_surface_get_width(layer.spare.get()) != at.width ||
        cairo_image_surface_get_height(layer.spare.get()) != at.height)
        layer.spare.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, at.width, at.height));
    {
        CairoPtr cr(cairo_create(layer.spare.get()));
        cairo_set_operator(cr.get(), CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr.get());
        cairo_set_operator(cr.get(), CAIRO_OPERATOR_OVER);
        cairo_set_source_surface(cr.get(), recording, -at.x, -at.y);
        cairo_paint(cr.get());
    }
    cairo_surface_flush(layer.spare.get());
    const bool moved = !layer.shown || at.x != layer.shownAt.x || at.y != layer.shownAt.y ||
                       at.width != layer.shownAt.width || at.height != layer.shownAt.height;
    std::optional<PixelRect> changed;
    if (rescaled || moved) {
        // The old frame's pixels were of another size, or the layer appears or moves: all of the
        // widget is drawn again, the native children beneath with it. The web view paints itself
        // again only when all of the window is redrawn, not a part of it, so a smaller area would
        // leave the base layer's background showing where the layer no longer covers the page.
        gtk_widget_queue_draw(widget);
    } else if (auto area = changedArea(layer.shown.get(), layer.spare.get())) {
        changed = PixelRect{area->x + at.x, area->y + at.y, area->width, area->height};
    }
    std::swap(layer.shown, layer.spare);
    layer.shownAt = at;
    if (changed) queueDeviceArea(widget, *changed);
}

void GtkViewBackend::queueDeviceArea(GtkWidget* widget, const PixelRect& area) {
    // Device pixels to the widget's units, rounded outwards.
    int s = std::max(1, surfaceScale_);
    int left = area.x / s, top = area.y / s;
    int right = (area.x + area.width + s - 1) / s, bottom = (area.y + area.height + s - 1) / s;
    gtk_widget_queue_draw_area(widget, left, top, right - left, bottom - top);
}

void GtkViewBackend::afterFirstFrame(std::function<void()> callback) {
    if (frames_ > 0 || !view_) return callback();
    afterFirstFrame_.push_back(std::move(callback));
}

void GtkViewBackend::paintSurface(cairo_t* cr, const Layer& layer) {
    if (!layer.shown) return;
    cairo_save(cr);
    double scale = surfaceScale_ > 0 ? surfaceScale_ : 1;
    cairo_scale(cr, 1.0 / scale, 1.0 / scale);
    cairo_set_source_surface(cr, layer.shown.get(), layer.shownAt.x, layer.shownAt.y);
    cairo_rectangle(cr, layer.shownAt.x, layer.shownAt.y, layer.shownAt.width, layer.shownAt.height);
    cairo_fill(cr);
    cairo_restore(cr);
}

gboolean GtkViewBackend::onDrawBase(GtkWidget*, cairo_t* cr, gpointer data) {
    auto* self = static_cast<GtkViewBackend*>(data);
    // Until the engine has drawn (and beyond the last frame's size) the page background shows.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    self->paintSurface(cr, self->baseLayer_);
    return TRUE;
}

gboolean GtkViewBackend::onDrawTop(GtkWidget*, cairo_t* cr, gpointer data) {
    auto* self = static_cast<GtkViewBackend*>(data);
    self->paintSurface(cr, self->topLayer_);
    return TRUE;
}

void GtkViewBackend::syncSize() {
    if (!view_) return;
    view_->setSize(size_, scaleFactor());
}

void GtkViewBackend::onSizeAllocate(GtkWidget*, GdkRectangle* allocation, gpointer data) {
    auto* self = static_cast<GtkViewBackend*>(data);
    // GTK lays widgets out in application pixels, which are the engine's logical pixels: GDK
    // scales them by the monitor's factor, the engine's device pixel ratio.
    Size size{static_cast<double>(allocation->width), static_cast<double>(allocation->height)};
    if (size == self->size_) return;
    self->size_ = size;
    self->syncSize();
}

void GtkViewBackend::onScaleChanged(GObject*, GParamSpec*, gpointer data) {
    static_cast<GtkViewBackend*>(data)->syncSize();
}

gboolean GtkViewBackend::onPointer(GtkWidget* widget, GdkEvent* event, gpointer data) {
    auto* self = static_cast<GtkViewBackend*>(data);
    if (!self->view_) return FALSE;
    if (event->type == GDK_BUTTON_PRESS && !gtk_widget_has_focus(widget)) gtk_widget_grab_focus(widget);
    if (event->type == GDK_BUTTON_PRESS)
        if (auto key = keyEventFromButton(event->button)) return self->view_->handleKey(*key) ? TRUE : FALSE;
    auto pointer = pointerEventFrom(*event);
    if (!pointer) return FALSE;
    self->view_->handlePointer(*pointer);
    return TRUE;
}

gboolean GtkViewBackend::onKey(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto* self = static_cast<GtkViewBackend*>(data);
    if (!self->view_) return FALSE;
    // A Tab that took the focus out of a native child comes back here too: the web view hands
    // the keys its page leaves alone on to the window, and expects to see them once more on
    // their way up (it lets the next key it gets pass for that). The focus has moved for this
    // one already, so it goes back to the child to pass, and no further.
    if (event->type == GDK_KEY_PRESS && isTab(event->keyval) && event->time != GDK_CURRENT_TIME &&
        event->time == self->nativeTab_.time) {
        auto it = self->platformViews_.find(self->nativeTab_.viewId);
        self->nativeTab_ = {};
        if (it != self->platformViews_.end()) gtk_widget_event(it->second, reinterpret_cast<GdkEvent*>(event));
        return TRUE;
    }
    // While a text field has the focus the input method sees the keys first: what it takes
    // comes back as text to commit or compose.
    if (self->textInput_ && self->textInput_->filter(event)) return TRUE;
    auto key = keyEventFrom(*event);
    if (!key) return FALSE;
    // Handled keys stop here, so Tab moves the engine's focus rather than GTK's.
    return self->view_->handleKey(*key) ? TRUE : FALSE;
}

gboolean GtkViewBackend::onFocus(GtkWidget* widget, GtkDirectionType direction, gpointer data) {
    auto* self = static_cast<GtkViewBackend*>(data);
    const bool tab = direction == GTK_DIR_TAB_FORWARD || direction == GTK_DIR_TAB_BACKWARD;
    // GTK's own focus chain reaches the view when Tab or Shift+Tab leaves a native child past
    // its last or first element: the engine's focus goes on from that child. Other moves (and
    // one that finds the view focused already) get GTK's usual handling.
    if (!tab || !self->view_ || gtk_widget_is_focus(widget)) return FALSE;
    gtk_widget_grab_focus(widget);
    self->view_->keyboardFocusEntered(direction == GTK_DIR_TAB_FORWARD);
    return TRUE;
}

gboolean GtkViewBackend::onPlatformViewKey(GtkWidget* child, GdkEventKey* event, gpointer data) {
    if (isTab(event->keyval))
        static_cast<GtkViewBackend*>(data)->nativeTab_ = {
            event->time, GPOINTER_TO_INT(g_object_get_data(G_OBJECT(child), kPlatformViewIdKey))};
    return FALSE;
}

void GtkViewBackend::onPlatformViewIsFocus(GObject* child, GParamSpec*, gpointer data) {
    auto* self = static_cast<GtkViewBackend*>(data);
    if (!self->view_ || !gtk_widget_is_focus(GTK_WIDGET(child))) return;
    self->view_->platformViewFocused(GPOINTER_TO_INT(g_object_get_data(child, kPlatformViewIdKey)));
}

bool GtkViewBackend::focusPlatformView(int viewId, bool forward) {
    auto it = platformViews_.find(viewId);
    if (it == platformViews_.end() || !gtk_widget_get_visible(it->second)) return false;
    GtkWidget* child = it->second;
    // The child's own focus handling puts the focus on its first (or last) element.
    if (!gtk_widget_child_focus(child, forward ? GTK_DIR_TAB_FORWARD : GTK_DIR_TAB_BACKWARD))
        if (!gtk_widget_child_focus(child, forward ? GTK_DIR_TAB_FORWARD : GTK_DIR_TAB_BACKWARD))
            gtk_widget_grab_focus(child);
    if (!gtk_widget_is_focus(child) && !gtk_widget_has_focus(child)) return false;
    // A web view given the focus has no element focused yet: the key that brought the focus
    // here goes on to it, so Tab lands on its first element and Shift+Tab on its last.
    GdkEvent* current = gtk_get_current_event();
    if (current && current->type == GDK_KEY_PRESS && isTab(current->key.keyval)) gtk_widget_event(child, current);
    if (current) gdk_event_free(current);
    return true;
}

bool GtkViewBackend::resumePlatformViewFocus(int viewId) {
    auto it = platformViews_.find(viewId);
    if (it == platformViews_.end() || !gtk_widget_get_visible(it->second)) return false;
    // Grabbing (not the focus chain's move onto the first element) lets a web view give the
    // focus back to the element of the page that had it.
    gtk_widget_grab_focus(it->second);
    return gtk_widget_is_focus(it->second) || gtk_widget_has_focus(it->second);
}

void GtkViewBackend::semanticsChanged(const SemanticsNode& root) { semantics_->update(root); }

void GtkViewBackend::announce(const std::string& text) { semantics_->announce(text); }

void GtkViewBackend::setCursor(Cursor cursor) {
    cursor_ = cursor;
    applyCursor();
}

void GtkViewBackend::applyCursor() {
    GdkWindow* window = gtk_widget_get_window(base_);
    if (!window) return;
    GObjectPtr<GdkCursor> cursor =
        GObjectPtr<GdkCursor>::adopt(gdk_cursor_new_from_name(gdk_window_get_display(window), cursorName(cursor_)));
    gdk_window_set_cursor(window, cursor.get());
}

void GtkViewBackend::addPlatformView(int viewId, void* nativeView) {
    auto* child = GTK_WIDGET(nativeView);
    removePlatformView(viewId);
    // Hidden until the platform-view widget with this id is laid out.
    gtk_widget_set_no_show_all(child, TRUE);
    gtk_widget_hide(child);
    gtk_fixed_put(GTK_FIXED(platform_), child, 0, 0);
    platformViews_[viewId] = child;
    g_object_set_data(G_OBJECT(child), kPlatformViewIdKey, GINT_TO_POINTER(viewId));
    g_signal_connect(child, "notify::is-focus", G_CALLBACK(&GtkViewBackend::onPlatformViewIsFocus), this);
    g_signal_connect(child, "key-press-event", G_CALLBACK(&GtkViewBackend::onPlatformViewKey), this);
}

void GtkViewBackend::removePlatformView(int viewId) {
    auto it = platformViews_.find(viewId);
    if (it == platformViews_.end()) return;
    g_signal_handlers_disconnect_by_data(it->second, this);
    gtk_container_remove(GTK_CONTAINER(platform_), it->second);
    platformViews_.erase(it);
    placedAt_.erase(viewId);
    shapePlatformInput();
}

void GtkViewBackend::placePlatformView(int viewId, std::optional<Rect> rect) {
    auto it = platformViews_.find(viewId);
    if (it == platformViews_.end()) return;
    GtkWidget* child = it->second;
    if (!rect || rect->width <= 0 || rect->height <= 0) {
        gtk_widget_hide(child);
        placedAt_.erase(viewId);
        shapePlatformInput();
        return;
    }
    // GTK places children in logical pixels and scales them itself.
    const PixelEdges edges = devicePixelEdges(*rect, 1.0);
    const cairo_rectangle_int_t placed{edges.left, edges.top, edges.width(), edges.height()};
    auto before = placedAt_.find(viewId);
    const bool moved = before == placedAt_.end() || before->second.x != placed.x || before->second.y != placed.y ||
                       before->second.width != placed.width || before->second.height != placed.height;
    gtk_widget_set_size_request(child, edges.width(), edges.height());
    gtk_fixed_move(GTK_FIXED(platform_), child, edges.left, edges.top);
    gtk_widget_show(child);
    // A child shown again (the page's view after the error view) and then given another size kept
    // the size it showed with, moved but not resized, until its size was asked for again.
    if (moved) gtk_widget_queue_resize(child);
    placedAt_[viewId] = placed;
    shapePlatformInput();
}

void gtkViewAfterFirstFrame(void* view, std::function<void()> callback) {
    if (auto* backend = GtkViewBackend::fromWidget(view)) return backend->afterFirstFrame(std::move(callback));
    callback();
}

}  // namespace veltrin
