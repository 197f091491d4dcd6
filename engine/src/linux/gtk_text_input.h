#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>

#include "engine/geometry.h"
#include "engine/linux/glib_ptr.h"

namespace veltrin {

class View;

// The input method of the view's widget, while a text field of the engine has the focus: key
// presses go to it first, and what it commits or composes goes to the field through the view.
// Its candidate window is placed by the field's caret.
class GtkTextInput {
public:
    // view gives the bound view (null while none is).
    GtkTextInput(GtkWidget* widget, std::function<View*()> view);
    ~GtkTextInput();
    GtkTextInput(const GtkTextInput&) = delete;
    GtkTextInput& operator=(const GtkTextInput&) = delete;

    // Whether a text field has the focus, and where its caret is (the widget's coordinates).
    void changed(bool active, std::optional<Rect> caret);
    // A key press or release; true when the input method used it (no key event follows).
    bool filter(GdkEventKey* event);
    // The widget's window came or went (the input method needs it), the widget gained or lost
    // the keyboard focus.
    void realized();
    void unrealized();
    void widgetFocus(bool focused);

private:
    static void onCommit(GtkIMContext*, const char* text, gpointer self);
    static void onPreeditChanged(GtkIMContext*, gpointer self);

    GtkWidget* widget_;
    std::function<View*()> view_;
    GObjectPtr<GtkIMContext> context_;
    bool active_ = false;
    bool focused_ = false;
};

}  // namespace veltrin
