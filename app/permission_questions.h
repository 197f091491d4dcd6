#pragma once

#include <string>
#include <vector>

#include "settings.h"
#include "trusted_origins.h"
#include "web_view/web_view_client.h"

namespace veltrin::app::internal {

// What becomes of a page's request for a permission: answered at once (from what the user
// answered for good before, or refused for a page that is not the application's), or asked.
struct PermissionStep {
    enum class Action { allow, refuse, ask };
    Action action = Action::refuse;
};
// Only the application's own origins can ask at all; a kind once blocked stays blocked, and a
// request is allowed without asking only when every kind it asks for was allowed.
PermissionStep decidePermission(const plugins::PermissionRequest& request, const TrustedOrigins& trusted,
                                const Settings& settings);

// "Allow https://erp.example.com to use your camera and microphone?"
std::string permissionQuestion(const std::string& origin, const std::vector<webview::PermissionKind>& kinds);

// The answers given for good, as the web view tells them to pages.
std::vector<plugins::PermissionState> permissionStates(const Settings& settings);

}  // namespace veltrin::app::internal
