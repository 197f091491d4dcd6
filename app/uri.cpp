/*
 * Splits an absolute address into scheme, host, port and remainder, and rebuilds a normalised
 * origin from the parts. Parsing is strict and throws on malformed text; the two helpers at the
 * end catch that and return false or an empty string instead. Comparing origins as plain strings
 * works because parsing lowers the case of scheme and host and origin() drops default ports.
 */
#include "uri.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string_view>

namespace veltrin::app::internal {

namespace {
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}
std::optional<int> defaultPort(const std::string& scheme) {
    if (scheme == "http") return 80;
    if (scheme == "https") return 443;
    return std::nullopt;
}
}  // namespace

std::string Uri::origin() const {
    std::string o = scheme + "://" + host;
    if (port && port != defaultPort(scheme)) o += ":" + std::to_string(*port);
    return o;
}

Uri parseUri(const std::string& text) {
    auto fail = [&](const std::string& why) {
        return std::invalid_argument("Invalid address \"" + text + "\": " + why);
    };
    auto colon = text.find(':');
    // Rejecting a colon at position 0 also guarantees that the scheme has a first character to
    // test below.
    if (colon == std::string::npos || colon == 0) throw fail("no scheme");
    Uri uri;
    uri.scheme = lower(text.substr(0, colon));
    if (!std::isalpha(static_cast<unsigned char>(uri.scheme[0])) ||
        !std::all_of(uri.scheme.begin(), uri.scheme.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
        }))
        throw fail("malformed scheme");
    if (text.compare(colon + 1, 2, "//") != 0) throw fail("no authority");
    auto start = colon + 3;
    auto end = text.find_first_of("/?#", start);
    std::string authority = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    uri.rest = end == std::string::npos ? "" : text.substr(end);
    // The last "@" ends the user information, so "u:p@h:8443" leaves "h:8443" and the password's
    // colon is not taken for the port's.
    if (auto at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
    std::string host = authority;
    auto bracket = authority.find(']');  // an IPv6 literal holds colons of its own
    auto portColon = authority.rfind(':');
    // A colon counts as the port separator only after the bracket. In "[::1]" the last colon is at
    // 2 and the bracket at 4, so there is no port; in "[::1]:8080" the colon at 5 starts one.
    if (portColon != std::string::npos && (bracket == std::string::npos || portColon > bracket)) {
        std::string port = authority.substr(portColon + 1);
        host = authority.substr(0, portColon);
        if (!port.empty()) {
            // Five digits at most, so std::stoi cannot overflow; 99999 still passes here and is
            // caught by the range check.
            if (port.size() > 5 || !std::all_of(port.begin(), port.end(),
                                                [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
                throw fail("malformed port");
            int value = std::stoi(port);
            if (value > 65535) throw fail("port out of range");
            uri.port = value;
        }
    }
    if (host.empty()) throw fail("no host");
    // A host is a name, an IPv4 address or a bracketed IPv6 literal; anything else (a stray
    // colon or bracket, white space, control characters) would make two texts of one origin.
    const bool literal = host.front() == '[';
    if (literal && (host.back() != ']' || host.size() < 3 || !std::all_of(host.begin() + 1, host.end() - 1, [](char c) {
                        return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
                    })))
        throw fail("malformed IPv6 address");
    if (!literal && !std::all_of(host.begin(), host.end(), [](char c) {
            const auto u = static_cast<unsigned char>(c);
            return u > 0x20 && u != 0x7F && std::string_view(":[]@/\\?#").find(c) == std::string_view::npos;
        }))
        throw fail("malformed host");
    uri.host = lower(host);
    return uri;
}

bool sameOrigin(const std::string& reportedOrigin, const std::string& address) {
    try {
        return !reportedOrigin.empty() && parseUri(reportedOrigin).origin() == parseUri(address).origin();
    } catch (const std::invalid_argument&) {
        return false;
    }
}

std::string addressWithoutCredentials(const std::string& address) {
    try {
        // Called only for its check: once it succeeds, "://" is known to be present and the
        // arithmetic below holds.
        parseUri(address);
    } catch (const std::invalid_argument&) {
        return {};
    }
    const std::size_t start = address.find("://") + 3;
    const std::size_t end = std::min(address.find_first_of("/?#", start), address.size());
    const std::size_t at = address.rfind('@', end == 0 ? 0 : end - 1);
    if (at == std::string::npos || at < start) return address;
    return address.substr(0, start) + address.substr(at + 1);
}

}  // namespace veltrin::app::internal
