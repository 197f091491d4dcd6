#pragma once

// How a native child view (a plug-in's window inside the engine's view) gives the keyboard focus
// back when the user tabs out of it.

namespace veltrin {

// The message a native child sends (SendMessageW) to the engine's view when Tab or Shift+Tab
// leaves it past its last or first element: wParam 1 for Tab, 0 for Shift+Tab. The view takes
// the focus and moves it on to the control after (or before) the child.
unsigned platformViewFocusOutMessage();

}  // namespace veltrin
