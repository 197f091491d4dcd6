#pragma once

#include <optional>
#include <string>

namespace veltrin::app::internal {

// The words shown whenever a page asked for a new window: the application never opens one.
inline constexpr const char* kNewWindowNotice = "This page wanted to open a new window.";

// The address a kept-shut new window may still be opened at, here or in the browser: only a web
// address (http or https with a host). Anything else (a blank window, about:, data:, blob:,
// javascript:) has nothing either place could open for the user, and gets the notice alone.
std::optional<std::string> newWindowAddress(const std::string& url);

}  // namespace veltrin::app::internal
