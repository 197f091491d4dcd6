#include "shortcuts.h"

namespace veltrin::app::internal {

namespace {
constexpr bool kControl = true, kAlt = true, kNone = false;
}  // namespace

const std::vector<Shortcut>& shortcutTable() {
    static const std::vector<Shortcut> table{
        {{"F5", kNone, kNone}, ShortcutAction::reload},
        {{"F5", kControl, kNone}, ShortcutAction::reload},
        {{"r", kControl, kNone}, ShortcutAction::reload},
        {{"BrowserRefresh", kNone, kNone}, ShortcutAction::reload},
        {{"ArrowLeft", kNone, kAlt}, ShortcutAction::back},
        // The pointer's back button, and the key of keyboards that have one.
        {{"BrowserBack", kNone, kNone}, ShortcutAction::back},
        {{"Home", kNone, kAlt}, ShortcutAction::home},
        {{"BrowserHome", kNone, kNone}, ShortcutAction::home},
        // "=" is where "+" is without Shift on many keyboards; the keypad's "+" counts too.
        {{"=", kControl, kNone}, ShortcutAction::zoomIn},
        {{"+", kControl, kNone}, ShortcutAction::zoomIn},
        // Ctrl with the mouse wheel, as the web view reports it, and a keyboard's zoom keys.
        {{"ZoomIn", kNone, kNone}, ShortcutAction::zoomIn},
        {{"-", kControl, kNone}, ShortcutAction::zoomOut},
        {{"ZoomOut", kNone, kNone}, ShortcutAction::zoomOut},
        {{"0", kControl, kNone}, ShortcutAction::zoomReset},
        {{"p", kControl, kNone}, ShortcutAction::print},
        {{"f", kControl, kNone}, ShortcutAction::find},
        {{"F3", kNone, kNone}, ShortcutAction::findNext},
        {{"g", kControl, kNone}, ShortcutAction::findNext},
    };
    return table;
}

std::optional<ShortcutAction> shortcutFor(const std::string& key, bool control, bool alt) {
    for (const auto& shortcut : shortcutTable())
        if (shortcut.chord.key == key && shortcut.chord.control == control && shortcut.chord.alt == alt)
            return shortcut.action;
    return std::nullopt;
}

std::vector<plugins::KeyChord> shortcutChords() {
    std::vector<plugins::KeyChord> chords;
    for (const auto& shortcut : shortcutTable()) chords.push_back(shortcut.chord);
    return chords;
}

}  // namespace veltrin::app::internal
