/*
 * Decides what becomes of a link that leaves the web view, and carries it out when another program
 * is to get it. decideExternalLink gathers the facts about the page and the scheme, lets
 * plugins::decideProgramLink judge them, and turns the verdict into a step with an action or a
 * notice. It launches nothing itself; handOverLink does that and reports problems as text for a
 * notice.
 */
#include "external_links.h"

#include <exception>
#include <utility>

#include "download_decision.h"
#include "engine/event_loop.h"
#include "url_launcher/url_launcher_client.h"

namespace veltrin::app::internal {

namespace {
constexpr std::size_t kMaxShownOriginBytes = 200;
}  // namespace

ExternalLinkStep decideExternalLink(const plugins::ExternalLink& link, const TrustedOrigins& trusted,
                                    const Settings& settings, std::string_view allowedSchemes) {
    using Decision = plugins::ProgramLinkDecision;
    // The action starts as notify, so the refusing branches below need only fill in the notice.
    ExternalLinkStep step;
    step.scheme = plugins::uriScheme(link.url);
    step.origin = link.origin;
    // Only what the web view itself found a program's address counts: a refused one stays refused.
    const bool otherApplication = link.target == plugins::NavigationTarget::otherApplication;
    // A lasting permission belongs to one origin and one scheme together: allowing tel for a page
    // does not allow mailto for it.
    const plugins::ProgramLinkFacts facts{link.userGesture, trusted.contains(link.origin),
                                          settings.programLinkAllowed(link.origin, step.scheme)};
    const Decision decision =
        otherApplication ? plugins::decideProgramLink(link.url, allowedSchemes, facts) : Decision::refuseScheme;
    switch (decision) {
        case Decision::handOver:
            step.action = ExternalLinkStep::Action::handOver;
            return step;
        case Decision::ask:
            step.action = ExternalLinkStep::Action::ask;
            return step;
        case Decision::refuseGesture:
            step.notice = "A page tried to open a " + step.scheme + ": link without a click.";
            return step;
        case Decision::refuseOrigin:
            // An opaque origin is written as the text "null", so it is treated like an empty one.
            // Any other origin comes from the page and goes through noticeSafeText with the length
            // limit before it is shown.
            step.notice =
                (link.origin.empty() || link.origin == "null" ? std::string("A page of no known origin")
                                                              : noticeSafeText(link.origin, kMaxShownOriginBytes)) +
                " is not a Veltrin Delivery page: its " + step.scheme + ": link was not opened.";
            return step;
        case Decision::refuseScheme:
            break;
    }
    step.notice =
        step.scheme == "file" ? "This link to a local file cannot be opened here." : "This link cannot be opened here.";
    return step;
}

Task<std::optional<std::string>> handOverLink(std::string url) {
    // Taken before the launch below moves the address away, since both failure notices need the
    // scheme.
    const std::string scheme = plugins::uriScheme(url);
    bool launched = false;
    std::exception_ptr failure;
    try {
        auto launching = plugins::launchUrl(std::move(url), plugins::LaunchMode::externalApplication);
        launched = co_await launching;
    } catch (...) {
        // The exception is kept and turned into notice text after the handler, which keeps launch
        // failures from reaching the awaiting caller.
        failure = std::current_exception();
    }
    if (failure) co_return "The " + scheme + ": link could not be opened: " + describeError(failure);
    if (!launched) co_return "No application is set up to open " + scheme + ": links.";
    co_return std::nullopt;
}

}  // namespace veltrin::app::internal
