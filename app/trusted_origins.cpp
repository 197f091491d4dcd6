#include "trusted_origins.h"

#include <algorithm>
#include <stdexcept>

#include "uri.h"
#include "web_view/navigation_targets.h"

namespace veltrin::app::internal {

TrustedOrigins::TrustedOrigins(const std::string& homeAddress, std::string_view extraList) {
    // Comes first, so the list is never empty and an extra entry that repeats the home origin is
    // skipped below.
    origins_.push_back(parseUri(homeAddress).origin());
    for (std::string_view entry : plugins::listEntries(extraList)) {
        std::string origin = parseUri(std::string(entry)).origin();
        if (std::find(origins_.begin(), origins_.end(), origin) == origins_.end()) origins_.push_back(origin);
    }
}

bool TrustedOrigins::contains(const std::string& reportedOrigin) const {
    if (reportedOrigin.empty()) return false;
    try {
        const Uri uri = parseUri(reportedOrigin);
        // An origin is scheme, host and port only; anything after it means this is no origin.
        if (!uri.rest.empty() && uri.rest != "/") return false;
        return std::find(origins_.begin(), origins_.end(), uri.origin()) != origins_.end();
    } catch (const std::invalid_argument&) {
        // The opaque origin "null" ends here: it has no colon, so parseUri throws.
        return false;
    }
}

}  // namespace veltrin::app::internal
