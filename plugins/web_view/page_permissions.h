#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/channels.h"

namespace veltrin::webview {

// answerPermission's arguments, {requestId: integer, allow: bool}; false when they are not that.
inline bool permissionAnswerFrom(const Json& arguments, int* requestId, bool* allow) {
    if (!arguments.is_object()) return false;
    auto id = arguments.find("requestId");
    auto answer = arguments.find("allow");
    if (id == arguments.end() || !id->is_number_integer() || answer == arguments.end() || !answer->is_boolean())
        return false;
    *requestId = id->get<int>();
    *allow = answer->get<bool>();
    return true;
}
inline constexpr const char* kPermissionAnswerError = "answerPermission takes a requestId and allow";

// What a page may ask the user for, named on the wire the same on every edition.
enum class PermissionKind { notifications, geolocation, camera, microphone };

inline constexpr std::pair<PermissionKind, const char*> kPermissionKindNames[] = {
    {PermissionKind::notifications, "notifications"},
    {PermissionKind::geolocation, "geolocation"},
    {PermissionKind::camera, "camera"},
    {PermissionKind::microphone, "microphone"},
};

inline const char* permissionKindName(PermissionKind kind) {
    for (const auto& [known, name] : kPermissionKindNames)
        if (known == kind) return name;
    return "";
}
inline std::optional<PermissionKind> permissionKindNamed(std::string_view name) {
    for (const auto& [kind, known] : kPermissionKindNames)
        if (name == known) return kind;
    return std::nullopt;
}

// The answers the application gave for good, by origin and kind, with which the web view answers
// a page's questions about its permissions (permissions.query, Notification.permission) without
// asking anyone: a document of an origin the application does not trust (the origins whose
// messages it reads) is denied everything, one it trusts has what was answered, or is yet to be
// asked.
class PermissionStates {
public:
    enum class State { granted, denied, prompt };

    // [{origin, kind, state: "granted" | "denied"}...]; anything else in the list is passed over.
    void set(const Json& states) {
        answers_.clear();
        if (!states.is_array()) return;
        for (const Json& entry : states) {
            if (!entry.is_object()) continue;
            auto text = [&entry](const char* key) {
                auto it = entry.find(key);
                return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
            };
            const std::optional<PermissionKind> kind = permissionKindNamed(text("kind"));
            const std::string state = text("state"), origin = text("origin");
            if (!kind || origin.empty() || (state != "granted" && state != "denied")) continue;
            answers_[{origin, *kind}] = state == "granted";
        }
    }
    State stateOf(const std::string& origin, PermissionKind kind, bool trusted) const {
        if (!trusted) return State::denied;
        auto found = answers_.find({origin, kind});
        if (found == answers_.end()) return State::prompt;
        return found->second ? State::granted : State::denied;
    }
    // The origins answered for good with `granted` (or not), for an engine that is told them
    // up front.
    std::vector<std::string> originsAnswered(PermissionKind kind, bool granted) const {
        std::vector<std::string> origins;
        for (const auto& [key, answer] : answers_)
            if (key.second == kind && answer == granted) origins.push_back(key.first);
        return origins;
    }

private:
    std::map<std::pair<std::string, PermissionKind>, bool> answers_;
};

}  // namespace veltrin::webview
