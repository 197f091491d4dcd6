#pragma once

#include <string>
#include <vector>

#include "engine/channels.h"

// The application's shortcut keys as both web view plug-ins hold them: read from the
// setShortcutKeys call, and matched against the presses the page would otherwise get.
namespace veltrin::webview {

struct ShortcutChord {
    std::string key;
    bool control = false;
    bool alt = false;
};

// The chords of a setShortcutKeys call ({"keys": [{"key", "control", "alt"}, ...]}); an entry
// without a key name is skipped, and a modifier that is not `true` is not held.
inline std::vector<ShortcutChord> shortcutChordsFrom(const Json& arguments) {
    std::vector<ShortcutChord> chords;
    auto keys = arguments.is_object() ? arguments.find("keys") : arguments.end();
    if (!arguments.is_object() || keys == arguments.end() || !keys->is_array()) return chords;
    for (const Json& key : *keys) {
        if (!key.is_object()) continue;
        auto name = key.find("key");
        if (name == key.end() || !name->is_string() || name->get<std::string>().empty()) continue;
        auto flag = [&key](const char* modifier) {
            auto it = key.find(modifier);
            return it != key.end() && it->is_boolean() && it->get<bool>();
        };
        chords.push_back({name->get<std::string>(), flag("control"), flag("alt")});
    }
    return chords;
}

// True when the press is one of `chords`; it is then reported on `keys`.
inline bool offerShortcut(const std::vector<ShortcutChord>& chords, EventSink& keys, const std::string& key,
                          bool control, bool alt, bool shift) {
    if (key.empty()) return false;
    for (const auto& chord : chords) {
        if (chord.key != key || chord.control != control || chord.alt != alt) continue;
        keys.success(Json{{"key", key}, {"control", control}, {"alt", alt}, {"shift", shift}});
        return true;
    }
    return false;
}

}  // namespace veltrin::webview
