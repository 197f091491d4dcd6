#pragma once

#include <string>
#include <string_view>
#include <vector>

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
    // the web view nor in whatever the system would start for it. A one-letter scheme is a
    // drive letter ("C:\Windows\System32\calc.exe" reads as the scheme "c"), which the
    // system would run.
    if (scheme == "file" || scheme.size() == 1) return NavigationTarget::refused;
    return NavigationTarget::otherApplication;
}

// The schemes whose links are handed to the program the system has for them unless the build
// (VELTRIN_PROGRAM_LINK_SCHEMES) names others: mail, calls and text messages. Everything else
// that is not for the web view is refused: schemes such as search-ms: or ms-msdt: start
// programs that open or run what the address names.
inline constexpr std::string_view kDefaultProgramLinkSchemes = "mailto tel sms";

// The entries of a list written with spaces, commas or semicolons between them (the build's
// and the administrator's lists of schemes and origins); empty entries are left out.
inline std::vector<std::string_view> listEntries(std::string_view list) {
    constexpr std::string_view kSeparators = " ,;\t\r\n";
    std::vector<std::string_view> entries;
    while (!list.empty()) {
        const std::size_t start = list.find_first_not_of(kSeparators);
        if (start == std::string_view::npos) break;
        list.remove_prefix(start);
        std::size_t end = list.find_first_of(kSeparators);
        if (end == std::string_view::npos) end = list.size();
        entries.push_back(list.substr(0, end));
        list.remove_prefix(end);
    }
    return entries;
}

// Whether `scheme` (lower case) is in a list of schemes separated by spaces, commas or
// semicolons (compared without regard to case).
inline bool schemeListed(std::string_view list, std::string_view scheme) {
    using namespace navigation_detail;
    if (scheme.empty()) return false;
    for (std::string_view entry : listEntries(list)) {
        if (entry.ends_with(':')) entry.remove_suffix(1);
        bool same = entry.size() == scheme.size();
        for (std::size_t i = 0; same && i < entry.size(); ++i) same = lower(entry[i]) == scheme[i];
        if (same) return true;
    }
    return false;
}

// What a web view knows of a navigation it stopped because another program would open it:
// the document in which a person acted, as the web view itself tells it (a frame of another
// origin is that origin), and whether the navigation came from that person's click or key,
// for the first time (a page that turns one click into many links gets one).
struct ProgramLinkFacts {
    bool userGesture = false;
    bool originTrusted = false;  // the acting document is one of the application's own
    bool alwaysAllowed = false;  // the user said "always" for this scheme and origin before
};

enum class ProgramLinkDecision {
    handOver,       // to the system's program for the scheme
    ask,            // the user decides, in the window
    refuseScheme,   // no program may be started for this address
    refuseOrigin,   // a document that is not the application's own asked
    refuseGesture,  // nobody clicked: page code asked on its own
};

// Whether a stopped navigation to `address` starts another program. Only addresses of the
// listed schemes can, only when a person asked for it in a document of a trusted origin, and
// only after the user agreed for that scheme and origin, once or for good.
inline ProgramLinkDecision decideProgramLink(std::string_view address, std::string_view allowedSchemes,
                                             const ProgramLinkFacts& facts) {
    if (navigationTargetFor(address) != NavigationTarget::otherApplication) return ProgramLinkDecision::refuseScheme;
    if (!schemeListed(allowedSchemes, uriScheme(address))) return ProgramLinkDecision::refuseScheme;
    if (!facts.userGesture) return ProgramLinkDecision::refuseGesture;
    if (!facts.originTrusted) return ProgramLinkDecision::refuseOrigin;
    return facts.alwaysAllowed ? ProgramLinkDecision::handOver : ProgramLinkDecision::ask;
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
