#pragma once

#include <string>
#include <string_view>

// Which addresses a web view shows itself and which belong to other programs. Both native web
// view plug-ins ask this before any navigation (of the main frame, of a frame, or for a new
// window) goes ahead, so the two editions can never disagree; the application only acts on
// the answer they report.
namespace veltrin::plugins {

enum class NavigationTarget {
    webView,           // the web view loads it (or runs it, for javascript:)
    otherApplication,  // cancelled; the system's program for the scheme gets the address
    refused,           // cancelled; nothing opens it
};

namespace navigation_detail {

inline bool isAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool isSchemeChar(char c) {
    return isAsciiAlpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}
inline char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace navigation_detail

// The scheme of an absolute address, in lower case; empty when it has none. Read the way web
// engines read addresses: leading spaces and control characters are skipped and tabs and line
// breaks inside are ignored, so "java\tscript:" is javascript.
inline std::string uriScheme(std::string_view address) {
    using namespace navigation_detail;
    std::size_t i = 0;
    while (i < address.size() && static_cast<unsigned char>(address[i]) <= 0x20) ++i;
    std::string scheme;
    for (; i < address.size(); ++i) {
        const char c = address[i];
        if (c == '\t' || c == '\n' || c == '\r') continue;
        if (c == ':') return scheme.empty() ? std::string() : scheme;
        if (scheme.empty() ? !isAsciiAlpha(c) : !isSchemeChar(c)) return {};
        scheme += lower(c);
    }
    return {};
}

// Where a navigation to this address belongs.
inline NavigationTarget navigationTargetFor(std::string_view address) {
    const std::string scheme = uriScheme(address);
    if (scheme.empty()) return NavigationTarget::refused;
    for (const char* shown : {"http", "https", "about", "blob", "data", "javascript"})
        if (scheme == shown) return NavigationTarget::webView;
    // A page must never make this program open a file of the machine it runs on, neither in
    // the web view nor in whatever the system would start for it.
    if (scheme == "file") return NavigationTarget::refused;
    return NavigationTarget::otherApplication;
}

// The names used on the plug-ins' event channel.
inline const char* navigationTargetName(NavigationTarget target) {
    switch (target) {
        case NavigationTarget::webView:
            return "webView";
        case NavigationTarget::otherApplication:
            return "otherApplication";
        case NavigationTarget::refused:
            break;
    }
    return "refused";
}

inline NavigationTarget navigationTargetNamed(std::string_view name) {
    if (name == "webView") return NavigationTarget::webView;
    if (name == "otherApplication") return NavigationTarget::otherApplication;
    return NavigationTarget::refused;
}

}  // namespace veltrin::plugins
