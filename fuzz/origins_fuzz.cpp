// The address and origin parser: no input crashes it, an origin it accepts parses again to the
// same origin, and no text is trusted unless its origin is one of the trusted ones.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "trusted_origins.h"
#include "uri.h"

using namespace veltrin::app::internal;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    static const TrustedOrigins trusted(VELTRIN_HOME_URL, VELTRIN_TRUSTED_ORIGINS);
    try {
        const Uri uri = parseUri(text);
        const std::string origin = uri.origin();
        if (parseUri(origin).origin() != origin) std::abort();
        if (trusted.contains(text)) {
            bool listed = false;
            for (const auto& o : trusted.origins()) listed = listed || o == origin;
            if (!listed) std::abort();
        }
    } catch (const std::invalid_argument&) {
        if (trusted.contains(text)) std::abort();
    }
    const std::string clean = addressWithoutCredentials(text);
    if (!clean.empty()) {
        const std::size_t start = clean.find("://") + 3;
        const std::size_t end = clean.find_first_of("/?#", start);
        if (clean.substr(start, end == std::string::npos ? std::string::npos : end - start).find('@') !=
            std::string::npos)
            std::abort();
    }
    return 0;
}
