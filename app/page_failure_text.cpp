/*
 * Turns a load failure into one sentence for the user and adds the failed address in brackets when
 * there is one.
 */
#include "page_failure_text.h"

namespace veltrin::app::internal {

std::string describeLoadFailure(const plugins::LoadFailure& failure) {
    using plugins::LoadFailureKind;
    std::string reason;
    // There is no default branch: a kind added to the enumeration needs its own case here, or the
    // reason stays empty.
    switch (failure.kind) {
        case LoadFailureKind::nameNotResolved:
            reason = "The server's address could not be found.";
            break;
        case LoadFailureKind::connectionRefused:
            reason = "The server refused the connection.";
            break;
        case LoadFailureKind::timeout:
            reason = "The server took too long to answer.";
            break;
        case LoadFailureKind::disconnected:
            reason = "The network connection is down.";
            break;
        case LoadFailureKind::certificate:
            reason = "The server's security certificate is not trusted.";
            break;
        case LoadFailureKind::other:
            reason = failure.message.empty() ? std::string("The page could not be loaded.")
                                             : "The page could not be loaded: " + failure.message;
            // The web view's own message may or may not end in a full stop; "reset" becomes
            // "reset." and "reset." stays as it is. Both texts above are non-empty, so back() is
            // valid.
            if (reason.back() != '.') reason += '.';
            break;
    }
    if (!failure.url.empty()) reason += " (" + failure.url + ")";
    return reason;
}

}  // namespace veltrin::app::internal
