#include "web_view/windows/uri_origin.h"

#include <algorithm>
#include <cctype>

namespace veltrin::webview {

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which
// bytes beyond ASCII can have as plain char.
std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

bool validScheme(std::string_view scheme) {
    if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme[0]))) return false;
    return std::all_of(scheme.begin(), scheme.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; });
}

}  // namespace

std::string originOf(std::string_view uri) {
    const auto colon = uri.find(':');
    if (colon == std::string_view::npos || !validScheme(uri.substr(0, colon))) return {};
    const std::string scheme = lower(uri.substr(0, colon));
    std::string_view rest = uri.substr(colon + 1);
    // "example.com:80/x" gets this far, since "example.com" passes as a scheme; the missing "//"
    // turns it away.
    if (rest.substr(0, 2) != "//") return {};
    rest.remove_prefix(2);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#\\"));
    // The last '@' counts, so user details that contain one themselves are dropped whole.
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);

    std::string_view host = authority, port;
    // A bracketed IPv6 host has colons of its own, so the port is looked for only after the ']':
    // "[::1]:8080" gives "[::1]" and "8080".
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) return {};
        host = authority.substr(0, close + 1);
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return {};
            port = after.substr(1);
        }
    } else if (const auto portColon = authority.rfind(':'); portColon != std::string_view::npos) {
        host = authority.substr(0, portColon);
        port = authority.substr(portColon + 1);
    }
    if (host.empty()) return {};
    if (!std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); })) return {};
    // Leading zeros name the same port.
    while (port.size() > 1 && port.front() == '0') port.remove_prefix(1);

    std::string origin = scheme + "://" + lower(host);
    const bool defaultPort = (scheme == "http" && port == "80") || (scheme == "https" && port == "443");
    if (!port.empty() && !defaultPort) origin += ":" + std::string(port);
    return origin;
}

}  // namespace veltrin::webview
