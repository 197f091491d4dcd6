#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace veltrin::app::internal {

// The origins whose pages may put files into the Downloads folder: the home address's own,
// plus those the build lists for a company whose site answers on more than one origin (www and
// the bare host, http and https). Fixed when the application is built: a redirect at run time
// adds nothing.
class TrustedOrigins {
public:
    // `homeAddress` is an absolute address; `extraList` holds origins or addresses separated by
    // semicolons, commas or white space. An entry that is no address throws
    // std::invalid_argument, so a misspelt build setting is found at once rather than ignored.
    TrustedOrigins(const std::string& homeAddress, std::string_view extraList);

    // The application's own: the home address and the build's VELTRIN_TRUSTED_ORIGINS.
    static const TrustedOrigins& application();

    // Whether a document of this origin (as the web view reports it) is one of ours. An empty,
    // opaque ("null") or malformed origin is never trusted.
    bool contains(const std::string& reportedOrigin) const;

    const std::vector<std::string>& origins() const { return origins_; }

private:
    std::vector<std::string> origins_;
};

}  // namespace veltrin::app::internal
