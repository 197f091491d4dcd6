#include "external_links.h"

#include <exception>
#include <utility>

#include "engine/event_loop.h"
#include "url_launcher/url_launcher_client.h"

namespace veltrin::app::internal {

Task<std::optional<std::string>> openExternalLink(plugins::ExternalLink link) {
    const std::string scheme = plugins::uriScheme(link.url);
    if (link.target != plugins::NavigationTarget::otherApplication || scheme.empty()) {
        if (scheme == "file") co_return std::string("This link to a local file cannot be opened here.");
        co_return std::string("This link cannot be opened here.");
    }
    bool launched = false;
    std::exception_ptr failure;
    try {
        auto launching = plugins::launchUrl(std::move(link.url), plugins::LaunchMode::externalApplication);
        launched = co_await launching;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) co_return "The " + scheme + ": link could not be opened: " + describeError(failure);
    if (!launched) co_return "No application is set up to open " + scheme + ": links.";
    co_return std::nullopt;
}

}  // namespace veltrin::app::internal
