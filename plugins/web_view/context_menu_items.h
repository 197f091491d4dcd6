#pragma once

#include <string_view>

namespace veltrin::plugins {

// Whether an entry of the web view's own context menu stays, by its unlocalised name (the
// Windows runtime's lower camel case English label: "cut", "saveAs", "openLinkInNewWindow").
// Only what works inside our one window stays: editing, copying, spelling and the page's own
// back, forward, reload and print. The browser's own entries (new windows, "Save as",
// "Inspect", sharing, read aloud) and any entry the list does not know go: a newer runtime's
// additions are browser features until shown otherwise.
inline bool keepsContextMenuItem(std::string_view name) {
    constexpr std::string_view kept[] = {
        "cut",
        "copy",
        "paste",
        "pasteAsPlainText",
        "selectAll",
        "undo",
        "redo",
        "delete",
        "emoji",
        "spellCheck",
        "copyLinkLocation",
        "copyLinkText",
        "copyLink",
        "copyImage",
        "copyImageLocation",
        "back",
        "forward",
        "reload",
        "print",
    };
    for (std::string_view k : kept)
        if (name == k) return true;
    return false;
}

}  // namespace veltrin::plugins
