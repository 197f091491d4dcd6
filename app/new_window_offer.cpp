/*
 * Hands an address back unchanged when it parses as http or https with a host; text parseUri
 * rejects gives none, not an exception.
 */
#include "new_window_offer.h"

#include <stdexcept>

#include "uri.h"

namespace veltrin::app::internal {

std::optional<std::string> newWindowAddress(const std::string& url) {
    try {
        const Uri uri = parseUri(url);
        if ((uri.scheme == "http" || uri.scheme == "https") && !uri.host.empty()) return url;
    } catch (const std::invalid_argument&) {}
    return std::nullopt;
}

}  // namespace veltrin::app::internal
