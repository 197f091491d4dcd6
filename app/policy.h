#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/channels.h"

namespace veltrin::app::internal {

// What an administrator fixes for every user of a machine, over the build's defaults: a key
// that is absent leaves the build's value. Only administrators can write where it is read
// (Linux: /etc/veltrin-delivery/policy.json; Windows: HKLM, then HKCU, under
// Software\Policies\Veltrin Delivery); nothing of the user's own settings changes it.
struct Policy {
    std::optional<std::string> homeUrl;
    std::optional<std::vector<std::string>> trustedOrigins;  // origins, as the application compares them
    std::optional<std::string> allowedSchemes;               // lower case, one space between
    std::optional<std::string> downloadDirectory;            // as written, ${...} not yet replaced
    std::optional<bool> devToolsEnabled;
    std::optional<double> defaultZoom;
    // Where each key's value came from (a file, a registry key).
    std::map<std::string, std::string> sources;
};

struct PolicyReading {
    Policy policy;
    // A value that is malformed or unsafe, or a policy that cannot be read, in the words the
    // window shows: nothing is loaded then, and nothing falls back to another value.
    std::optional<std::string> error;
    std::vector<std::string> unknownKeys;
};

// One source's values: the policy file's object, or a registry key's values as JSON (strings,
// numbers, lists of strings).
PolicyReading readPolicy(const Json& values, const std::string& source);
// Both sources, `upper` taking precedence (the machine's over the user's); an error in either
// counts.
PolicyReading layerPolicies(PolicyReading lower, PolicyReading upper);

// A folder with ${name} variables replaced from `folders` (home, downloads, documents, desktop);
// none for an unknown variable or a result that is not an absolute path of this platform.
std::optional<std::string> expandFolder(const std::string& pattern, const std::map<std::string, std::string>& folders);

// The file's place on Linux.
inline constexpr const char* kPolicyFile = "/etc/veltrin-delivery/policy.json";
// Why a policy file with this owner and mode cannot be trusted (writable by anyone but the
// administrator); none when it can. `allowedOwner` is the administrator (0), or for test runs
// the user running them.
std::optional<std::string> unsafePolicyFile(const std::string& path, unsigned owner, unsigned group, unsigned mode,
                                            unsigned allowedOwner);

// This machine's policy as its sources give it (policy_posix.cpp, policy_windows.cpp).
PolicyReading readMachinePolicy();

}  // namespace veltrin::app::internal
