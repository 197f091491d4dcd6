#include "trusted_origins.h"

#include <algorithm>
#include <stdexcept>

#include "uri.h"

namespace veltrin::app::internal {

TrustedOrigins::TrustedOrigins(const std::string& homeAddress, std::string_view extraList) {
    origins_.push_back(parseUri(homeAddress).origin());
    constexpr std::string_view kSeparators = ";, \t\r\n";
    while (!extraList.empty()) {
        const std::size_t start = extraList.find_first_not_of(kSeparators);
        if (start == std::string_view::npos) break;
        extraList.remove_prefix(start);
        const std::size_t end = std::min(extraList.find_first_of(kSeparators), extraList.size());
        std::string origin = parseUri(std::string(extraList.substr(0, end))).origin();
        if (std::find(origins_.begin(), origins_.end(), origin) == origins_.end()) origins_.push_back(origin);
        extraList.remove_prefix(end);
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
        return false;
    }
}

}  // namespace veltrin::app::internal
