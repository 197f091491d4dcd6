#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/channels.h"
#include "engine/linux/glib_ptr.h"
#include "web_view/shortcut_chords.h"

namespace veltrin::webview {

// What the application asks of a web view on behalf of the user beyond navigation: its
// shortcut keys, held back from the page and reported instead, the page's zoom, and printing.
class PageControls {
public:
    using Chord = ShortcutChord;

    PageControls(WebKitWebView* view, std::shared_ptr<EventSink> keys);
    ~PageControls();
    PageControls(const PageControls&) = delete;
    PageControls& operator=(const PageControls&) = delete;

    void setShortcutKeys(std::vector<Chord> chords) { chords_ = std::move(chords); }
    void setZoomFactor(double factor);
    // The print dialog opens from the loop, not inside the caller's request.
    void print();

private:
    static gboolean onKeyPress(GtkWidget*, GdkEventKey* event, gpointer self);
    static gboolean onButtonPress(GtkWidget*, GdkEventButton* event, gpointer self);
    static gboolean onScroll(GtkWidget*, GdkEventScroll* event, gpointer self);
    static gboolean onPrintIdle(gpointer view);

    // True when the press is one of the shortcuts (and was reported).
    bool offer(const std::string& key, bool control, bool alt, bool shift);

    GObjectPtr<WebKitWebView> view_;
    std::shared_ptr<EventSink> keys_;
    std::vector<Chord> chords_;
    double wheelZoom_ = 0;  // smooth scrolling's part of a step not yet taken
};

}  // namespace veltrin::webview
