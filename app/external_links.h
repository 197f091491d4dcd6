#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/task.h"
#include "settings.h"
#include "trusted_origins.h"
#include "web_view/web_view_client.h"

namespace veltrin::app::internal {

// The schemes whose links may start another program (managed_settings.h): the policy's list,
// else the build's (VELTRIN_PROGRAM_LINK_SCHEMES), mailto, tel and sms without either.
std::string_view programLinkSchemes();

// What the application does about one address a page tried to leave for.
struct ExternalLinkStep {
    enum class Action { handOver, ask, notify };
    Action action = Action::notify;
    std::string scheme;  // lower case, without the colon
    std::string origin;  // of the document a person acted in
    std::string notice;  // for notify: the whole notice text
};

// Decides on a stopped link with the facts the web view gave: handed over when the user allowed
// its scheme for its origin for good, asked about the first time, and refused with a notice
// saying why otherwise (a scheme no program may get, nobody clicked, a page not of ours).
ExternalLinkStep decideExternalLink(const plugins::ExternalLink& link, const TrustedOrigins& trusted,
                                    const Settings& settings, std::string_view allowedSchemes);

// Gives the address to the program the system has for its scheme, through the URL launcher as
// Open in browser does. Completes with the notice to show, or none when a program took it;
// never fails.
Task<std::optional<std::string>> handOverLink(std::string url);

}  // namespace veltrin::app::internal
