/*
 * Works out the settings in effect by laying the administrator's policy over the values the
 * application was built with. Everything starts from machinePolicy, which reads the policy on
 * first use and keeps it for the whole run, so a policy changed meanwhile takes effect at the next
 * start. The getters use whatever fields the policy holds and do not look at its error; callers
 * ask policyError for that. describeEffectiveSettings prints the same values with their sources.
 */
#include "managed_settings.h"

#include <cstdlib>
#include <iostream>
#include <sstream>

#include "downloads_folder.h"
#include "external_links.h"
#include "file_system_error.h"
#include "home_address.h"
#include "trusted_origins.h"
#include "web_view/navigation_targets.h"
#include "zoom_levels.h"

#ifndef VELTRIN_TRUSTED_ORIGINS
#define VELTRIN_TRUSTED_ORIGINS ""
#endif
#ifndef VELTRIN_PROGRAM_LINK_SCHEMES
#define VELTRIN_PROGRAM_LINK_SCHEMES ""
#endif

namespace veltrin::app::internal {

namespace {

constexpr const char* kBuiltIn = "built in";
constexpr const char* kBuiltProgramLinkSchemes = VELTRIN_PROGRAM_LINK_SCHEMES;

// With test hooks built in, a non-empty environment variable replaces the built address.
// homeAddress still prefers the policy's address to either.
std::string builtHomeAddress() {
#ifdef VELTRIN_TEST_HOOKS
    if (const char* replaced = std::getenv("VELTRIN_TEST_HOME_URL"); replaced && *replaced) return replaced;
#endif
    return VELTRIN_HOME_URL;
}

std::string_view builtProgramLinkSchemes() {
    const std::string_view built(kBuiltProgramLinkSchemes);
    // A built list of nothing but separators, such as " ; ", counts as not set and gives way to
    // the default schemes.
    return built.find_first_not_of(" ,;") == std::string_view::npos ? plugins::kDefaultProgramLinkSchemes : built;
}

}  // namespace

const PolicyReading& machinePolicy() {
    // The static local runs the reading once, even when several threads call first, which also
    // keeps the unknown keys from being reported again.
    static const PolicyReading reading = [] {
        PolicyReading read = readMachinePolicy();
        for (const std::string& key : read.unknownKeys)
            std::cerr << "Veltrin Delivery: the administrator's policy sets \"" << key
                      << "\", which this version does not know; it is ignored\n";
        return read;
    }();
    return reading;
}

std::optional<std::string> policyError() { return machinePolicy().error; }

const std::string& homeAddress() {
    // Fixed at the first call. value_or evaluates its argument in any case, so the built address
    // is worked out even when the policy sets one.
    static const std::string address = machinePolicy().policy.homeUrl.value_or(builtHomeAddress());
    return address;
}

// The application's own origins, in effect for this run (trusted_origins.h).
const TrustedOrigins& TrustedOrigins::application() {
    // Built once from the home address and the extra list, both of which come from the policy that
    // was read once.
    static const TrustedOrigins origins(homeAddress(), trustedOriginsList());
    return origins;
}

std::string_view programLinkSchemes() {
    const auto& schemes = machinePolicy().policy.allowedSchemes;
    // A policy that sets an empty list still counts as set, so the built schemes do not come back.
    // The view points into the policy reading, which lives until the program ends.
    return schemes ? std::string_view(*schemes) : builtProgramLinkSchemes();
}

std::string trustedOriginsList() {
    const auto& origins = machinePolicy().policy.trustedOrigins;
    // The policy's list replaces the built one rather than adding to it.
    if (!origins) return VELTRIN_TRUSTED_ORIGINS;
    std::string list;
    for (const std::string& origin : *origins) list += (list.empty() ? "" : " ") + origin;
    return list;
}

std::optional<std::string> policyDownloadFolder() {
    const auto& pattern = machinePolicy().policy.downloadDirectory;
    if (!pattern) return std::nullopt;
    std::map<std::string, std::string> folders;
    // Without a known home folder the name stays out of the map, so a pattern using ${home} fails
    // to expand and ends in the exception below.
    if (auto home = userHomeFolder()) folders["home"] = *home;
    // The user's Downloads folder is looked up only when the pattern names it.
    if (pattern->find("${downloads}") != std::string::npos) folders["downloads"] = userDownloadsFolder();
    std::optional<std::string> folder = expandFolder(*pattern, folders);
    if (!folder)
        throw FileSystemError("The administrator's policy sets DownloadDirectory to a folder that cannot be made out",
                              *pattern);
    return folder;
}

std::string downloadsFolder() {
    // An exception from a policy folder that cannot be made out passes through here; it does not
    // fall back to the user's folder.
    if (auto folder = policyDownloadFolder()) return *folder;
    return userDownloadsFolder();
}

bool devToolsEnabled() { return machinePolicy().policy.devToolsEnabled.value_or(false); }

double defaultZoom() { return machinePolicy().policy.defaultZoom.value_or(kDefaultZoom); }

std::string describeEffectiveSettings() {
    const PolicyReading& reading = machinePolicy();
    // The keys asked for here must match the policy's key names exactly, or a setting shows as
    // built in.
    auto source = [&reading](const char* key) {
        auto found = reading.policy.sources.find(key);
        return found == reading.policy.sources.end() ? std::string(kBuiltIn) : found->second;
    };
    std::ostringstream out;
    out << "HomeUrl: " << homeAddress() << " (" << source("HomeUrl") << ")\n";
    const std::string trusted = trustedOriginsList();
    out << "TrustedOrigins: " << (trusted.empty() ? "(only the home address's origin)" : trusted) << " ("
        << source("TrustedOrigins") << ")\n";
    out << "AllowedSchemes: " << programLinkSchemes() << " (" << source("AllowedSchemes") << ")\n";
    // Shows the pattern as the administrator wrote it, with ${home} unexpanded, so this listing
    // does not throw over a folder that cannot be made out.
    const auto& folder = reading.policy.downloadDirectory;
    out << "DownloadDirectory: " << (folder ? *folder : std::string("the user's Downloads folder")) << " ("
        << source("DownloadDirectory") << ")\n";
    out << "DevToolsEnabled: " << (devToolsEnabled() ? "true" : "false") << " (" << source("DevToolsEnabled") << ")\n";
    out << "DefaultZoom: " << defaultZoom() << " (" << source("DefaultZoom") << ")\n";
    if (reading.error) out << "Error: " << *reading.error << "\n";
    return out.str();
}

}  // namespace veltrin::app::internal
