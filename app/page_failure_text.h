#pragma once

#include <string>

#include "web_view/web_view_client.h"

namespace veltrin::app::internal {

// What the error view says when the page could not be loaded: the reason in plain words and
// the address that failed.
std::string describeLoadFailure(const plugins::LoadFailure& failure);

// What it says when the page's process keeps dying.
inline constexpr const char* kPageStoppedText = "The page stopped unexpectedly. Press Retry to load it again.";

}  // namespace veltrin::app::internal
