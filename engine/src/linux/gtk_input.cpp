#include "linux/gtk_input.h"

#include <gdk/gdkkeysyms.h>

namespace veltrin {

std::optional<PointerEvent> pointerEventFrom(const GdkEvent& event) {
    PointerEvent out;
    switch (event.type) {
        case GDK_MOTION_NOTIFY:
            out.kind = PointerEvent::Kind::move;
            out.position = {event.motion.x, event.motion.y};
            return out;
        case GDK_BUTTON_PRESS:
        case GDK_BUTTON_RELEASE:
            // Only the primary button presses the engine's controls.
            if (event.button.button != GDK_BUTTON_PRIMARY) return std::nullopt;
            out.kind = event.type == GDK_BUTTON_PRESS ? PointerEvent::Kind::down : PointerEvent::Kind::up;
            out.position = {event.button.x, event.button.y};
            return out;
        case GDK_ENTER_NOTIFY:
            out.kind = PointerEvent::Kind::move;
            out.position = {event.crossing.x, event.crossing.y};
            return out;
        case GDK_LEAVE_NOTIFY:
            // Crossing into a child (the pointer moving onto a native view) also leaves the
            // engine's own surface.
            out.kind = PointerEvent::Kind::leave;
            out.position = {event.crossing.x, event.crossing.y};
            return out;
        default:
            // Double and triple clicks arrive as extra events after the plain presses.
            return std::nullopt;
    }
}

std::optional<KeyEvent> keyEventFrom(const GdkEventKey& event) {
    KeyEvent out;
    out.down = event.type == GDK_KEY_PRESS;
    out.shift = (event.state & GDK_SHIFT_MASK) != 0;
    switch (event.keyval) {
        case GDK_KEY_Tab:
        case GDK_KEY_KP_Tab:
            out.key = Key::tab;
            break;
        case GDK_KEY_ISO_Left_Tab:  // what Shift+Tab gives on X11
            out.key = Key::tab;
            out.shift = true;
            break;
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
        case GDK_KEY_ISO_Enter:
            out.key = Key::enter;
            break;
        case GDK_KEY_space:
        case GDK_KEY_KP_Space:
            out.key = Key::space;
            break;
        case GDK_KEY_Escape:
            out.key = Key::escape;
            break;
        default:
            return std::nullopt;
    }
    return out;
}

const char* cursorName(Cursor cursor) {
    switch (cursor) {
        case Cursor::click:
            return "pointer";
        case Cursor::text:
            return "text";
        case Cursor::basic:
            break;
    }
    return "default";
}

}  // namespace veltrin
