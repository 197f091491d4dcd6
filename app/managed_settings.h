#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "policy.h"

namespace veltrin::app::internal {

// The machine's policy, read once; unknown keys are reported once on standard error.
const PolicyReading& machinePolicy();

// Why the window must show the error view in place of any page: the policy is unusable.
std::optional<std::string> policyError();

// The settings in effect below, each the policy's where it sets one, else the build's; so are
// homeAddress() (home_address.h), TrustedOrigins::application() and programLinkSchemes()
// (external_links.h).

// Extra trusted origins beside the home address's, as a list a TrustedOrigins takes.
std::string trustedOriginsList();
// The folder downloads go to in place of the user's Downloads folder; none to keep that.
// Throws FileSystemError when the policy's folder cannot be made out.
std::optional<std::string> policyDownloadFolder();
bool devToolsEnabled();
double defaultZoom();

// Every setting in effect and where it came from, a "Key: value (source)" line each, for
// --show-policy; the policy's error, if any, last.
std::string describeEffectiveSettings();

}  // namespace veltrin::app::internal
