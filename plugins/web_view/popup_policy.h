#pragma once

#include <string>

#include "engine/channels.h"

namespace veltrin::webview {

// What a web view does with a page's request for a new window.
enum class PopupPolicy { allow, deny, sameWindow };

// The policy a setPopupWindowPolicy call names; anything unknown allows pop-ups, as a web view
// does by default.
inline PopupPolicy popupPolicyFrom(const Json& arguments) {
    const std::string policy = arguments.value("policy", std::string("allow"));
    return policy == "deny" ? PopupPolicy::deny : policy == "sameWindow" ? PopupPolicy::sameWindow : PopupPolicy::allow;
}

}  // namespace veltrin::webview
