/*
 * Settles permission requests from the answers saved in the settings, words the question for the
 * user, and flattens the saved answers for the web view. Nothing is stored here; the settings are
 * only read.
 */
#include "permission_questions.h"

#include <algorithm>

namespace veltrin::app::internal {

using webview::PermissionKind;

PermissionStep decidePermission(const plugins::PermissionRequest& request, const TrustedOrigins& trusted,
                                const Settings& settings) {
    using Action = PermissionStep::Action;
    // A request naming no kinds is refused here; otherwise the loop would leave allAllowed true
    // and grant it.
    if (request.kinds.empty() || !trusted.contains(request.origin)) return {Action::refuse};
    bool allAllowed = true;
    for (PermissionKind kind : request.kinds) {
        const std::optional<bool> answer = settings.permissionAnswer(request.origin, kind);
        // An unanswered kind is an empty optional, which equals neither false nor true. It
        // therefore passes this line but clears allAllowed on the next: camera allowed and
        // microphone unanswered gives ask.
        if (answer == false) return {Action::refuse};
        allAllowed = allAllowed && answer == true;
    }
    return {allAllowed ? Action::allow : Action::ask};
}

std::string permissionQuestion(const std::string& origin, const std::vector<PermissionKind>& kinds) {
    // Looks a kind up wherever it stands, so the order in the request does not change the
    // question.
    auto asks = [&kinds](PermissionKind kind) { return std::find(kinds.begin(), kinds.end(), kind) != kinds.end(); };
    std::string what;
    if (asks(PermissionKind::camera) && asks(PermissionKind::microphone))
        what = "use your camera and microphone";
    else if (asks(PermissionKind::camera))
        what = "use your camera";
    else if (asks(PermissionKind::microphone))
        what = "use your microphone";
    else if (asks(PermissionKind::geolocation))
        what = "know your location";
    else
        what = "show notifications";
    return "Allow " + origin + " to " + what + "?";
}

std::vector<plugins::PermissionState> permissionStates(const Settings& settings) {
    std::vector<plugins::PermissionState> states;
    // Each origin and kind pair becomes an entry of its own, whether granted or blocked.
    for (const auto& [origin, answers] : settings.permissionAnswers)
        for (const auto& [kind, granted] : answers) states.push_back({origin, kind, granted});
    return states;
}

}  // namespace veltrin::app::internal
