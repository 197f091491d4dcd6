#pragma once

// What native plug-ins on Linux may ask of the engine's GTK view beyond the registrar.

#include <functional>

namespace veltrin {

// Runs the callback once the engine view (the GtkWidget a view controller made, as the
// registrar's view() gives it) has drawn its first frame; at once when it already has, or when
// the widget is no engine view.
void gtkViewAfterFirstFrame(void* view, std::function<void()> callback);

}  // namespace veltrin
