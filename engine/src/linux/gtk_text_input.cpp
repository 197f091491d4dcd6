/*
 * Connects a GTK input method context to the engine's focused text field. The view's key handler
 * calls filter first; text the context takes from the keys comes back through the commit and
 * preedit signals and goes on to View::textInput. The context has the focus only while a text
 * field is active and the widget has the keyboard focus, two conditions that change separately.
 */
#include "linux/gtk_text_input.h"

#include <cmath>
#include <string>

#include "engine/widgets/view.h"

namespace veltrin {

GtkTextInput::GtkTextInput(GtkWidget* widget, std::function<View*()> view)
    : widget_(widget), view_(std::move(view)), context_(GObjectPtr<GtkIMContext>::adopt(gtk_im_multicontext_new())) {
    g_signal_connect(context_.get(), "commit", G_CALLBACK(&GtkTextInput::onCommit), this);
    g_signal_connect(context_.get(), "preedit-changed", G_CALLBACK(&GtkTextInput::onPreeditChanged), this);
    // An already realized widget will not emit "realize" for this object, so the window is set
    // here.
    if (gtk_widget_get_realized(widget_)) realized();
}

GtkTextInput::~GtkTextInput() {
    // The handlers hold a raw pointer to this object and must go before it does.
    g_signal_handlers_disconnect_by_data(context_.get(), this);
    gtk_im_context_set_client_window(context_.get(), nullptr);
}

void GtkTextInput::realized() { gtk_im_context_set_client_window(context_.get(), gtk_widget_get_window(widget_)); }

void GtkTextInput::unrealized() { gtk_im_context_set_client_window(context_.get(), nullptr); }

void GtkTextInput::changed(bool active, std::optional<Rect> caret) {
    // Repeated calls with the same state only move the caret, without disturbing a composition.
    if (active != active_) {
        active_ = active;
        // A field that loses the focus drops what was being composed for it.
        if (!active) gtk_im_context_reset(context_.get());
        if (active && focused_)
            gtk_im_context_focus_in(context_.get());
        else
            gtk_im_context_focus_out(context_.get());
    }
    if (active && caret) {
        GdkRectangle area{static_cast<int>(std::floor(caret->x)), static_cast<int>(std::floor(caret->y)),
                          static_cast<int>(std::ceil(caret->width)), static_cast<int>(std::ceil(caret->height))};
        gtk_im_context_set_cursor_location(context_.get(), &area);
    }
}

void GtkTextInput::widgetFocus(bool focused) {
    // Remembered even with no active field, because changed() reads it when one becomes active.
    focused_ = focused;
    if (!active_) return;
    if (focused)
        gtk_im_context_focus_in(context_.get());
    else
        gtk_im_context_focus_out(context_.get());
}

bool GtkTextInput::filter(GdkEventKey* event) {
    return active_ && gtk_im_context_filter_keypress(context_.get(), event);
}

void GtkTextInput::onCommit(GtkIMContext*, const char* text, gpointer data) {
    auto* self = static_cast<GtkTextInput*>(data);
    // The view is asked for at each signal, as it may have been detached since. The flag is false
    // for committed text, true for text still being composed.
    if (View* view = self->view_()) view->textInput({text ? text : "", false});
}

void GtkTextInput::onPreeditChanged(GtkIMContext* context, gpointer data) {
    auto* self = static_cast<GtkTextInput*>(data);
    gchar* text = nullptr;
    gtk_im_context_get_preedit_string(context, &text, nullptr, nullptr);
    // Copied because the context's string is freed before the view is called.
    std::string composing = text ? text : "";
    g_free(text);
    if (View* view = self->view_()) view->textInput({composing, true});
}

}  // namespace veltrin
