/*
 * Translates GDK pointer, button and key events into the engine's own event types, and engine
 * cursors into cursor-theme names. Nothing is kept between calls: each result depends on the one
 * event passed in. An empty optional means the engine has no use for the event, and the view's
 * handlers then return FALSE so that GTK carries on with it. A button press is offered to
 * keyEventFromButton first and to pointerEventFrom after, since side buttons act as keys.
 */
#include "linux/gtk_input.h"

#include <gdk/gdkkeysyms.h>

#include <string>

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
            out.shift = (event.button.state & GDK_SHIFT_MASK) != 0;
            return out;
        // Entering counts as a move, so the view learns where the pointer is without waiting for
        // the next motion event.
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

// Keys without a printable character must be named in the switch: the fallback below returns an
// empty name for them, and keyEventFrom then drops those that it does not list itself.
std::string keyNameOf(guint keyval) {
    switch (keyval) {
        case GDK_KEY_Left:
        case GDK_KEY_KP_Left:
            return "ArrowLeft";
        case GDK_KEY_Right:
        case GDK_KEY_KP_Right:
            return "ArrowRight";
        case GDK_KEY_Up:
        case GDK_KEY_KP_Up:
            return "ArrowUp";
        case GDK_KEY_Down:
        case GDK_KEY_KP_Down:
            return "ArrowDown";
        case GDK_KEY_Home:
        case GDK_KEY_KP_Home:
            return "Home";
        case GDK_KEY_End:
        case GDK_KEY_KP_End:
            return "End";
        case GDK_KEY_Tab:
        case GDK_KEY_KP_Tab:
        case GDK_KEY_ISO_Left_Tab:
            return "Tab";
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
        case GDK_KEY_ISO_Enter:
            return "Enter";
        case GDK_KEY_Escape:
            return "Escape";
        case GDK_KEY_BackSpace:
            return "Backspace";
        case GDK_KEY_Delete:
        case GDK_KEY_KP_Delete:
            return "Delete";
        case GDK_KEY_Back:
            return "BrowserBack";
        case GDK_KEY_Forward:
            return "BrowserForward";
        case GDK_KEY_Refresh:
        case GDK_KEY_Reload:
            return "BrowserRefresh";
        case GDK_KEY_HomePage:
            return "BrowserHome";
        case GDK_KEY_ZoomIn:
            return "ZoomIn";
        case GDK_KEY_ZoomOut:
            return "ZoomOut";
        default:
            break;
    }
    // The function keys have consecutive key values, so F5 is GDK_KEY_F1 + 4 and comes out as
    // "F5".
    if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F24) return "F" + std::to_string(keyval - GDK_KEY_F1 + 1);
    // Printable keys, the keypad's too, by their character; letters as typed without Shift.
    const gunichar character = gdk_keyval_to_unicode(gdk_keyval_to_lower(keyval));
    // Zero means that the key has no character, as with Shift pressed alone. Lowering changes
    // letters only: Shift+A is named "a", but a key value of "!" stays "!".
    if (character == 0 || g_unichar_iscntrl(character)) return {};
    // g_unichar_to_utf8 writes at most six bytes and no terminator; the zeroed buffer supplies it.
    char utf8[8] = {};
    g_unichar_to_utf8(character, utf8);
    return utf8;
}

std::optional<KeyEvent> keyEventFrom(const GdkEventKey& event) {
    KeyEvent out;
    out.down = event.type == GDK_KEY_PRESS;
    out.shift = (event.state & GDK_SHIFT_MASK) != 0;
    out.control = (event.state & GDK_CONTROL_MASK) != 0;
    out.alt = (event.state & GDK_MOD1_MASK) != 0;
    out.name = keyNameOf(event.keyval);
    // The name is already set here; the switch adds the key code the engine knows a few keys by.
    // Tab, Enter, Space and Escape get their own code, and other keys pass as Key::other if they
    // have a name.
    switch (event.keyval) {
        case GDK_KEY_Tab:
        case GDK_KEY_KP_Tab:
            out.key = Key::tab;
            break;
        case GDK_KEY_ISO_Left_Tab:  // what Shift+Tab gives on X11
            out.key = Key::tab;
            // The key value itself means a backward Tab, so shift is set even if the event's state
            // lacks it.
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
            if (out.name.empty()) return std::nullopt;
            out.key = Key::other;
            break;
    }
    return out;
}

// Only the press makes an event, so one click of a side button navigates once. The key code and
// down are not set here and keep KeyEvent's defaults.
std::optional<KeyEvent> keyEventFromButton(const GdkEventButton& event) {
    // X11 numbers the side buttons 8 (back) and 9 (forward).
    if (event.type != GDK_BUTTON_PRESS || (event.button != 8 && event.button != 9)) return std::nullopt;
    KeyEvent out;
    out.name = event.button == 8 ? "BrowserBack" : "BrowserForward";
    out.shift = (event.state & GDK_SHIFT_MASK) != 0;
    out.control = (event.state & GDK_CONTROL_MASK) != 0;
    out.alt = (event.state & GDK_MOD1_MASK) != 0;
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
    // Reached for Cursor::basic and for a value outside the enumeration, so the caller never gets
    // null.
    return "default";
}

}  // namespace veltrin
