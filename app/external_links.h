#pragma once

#include <optional>
#include <string>

#include "engine/task.h"
#include "web_view/web_view_client.h"

namespace veltrin::app::internal {

// Gives an address that a page tried to leave for, and that the web view does not show, to the
// program the system has for its scheme, through the URL launcher as Open in browser does. An
// address nothing may open is not handed anywhere. Completes with the notice to show, or none
// when a program took the address; never fails.
Task<std::optional<std::string>> openExternalLink(plugins::ExternalLink link);

}  // namespace veltrin::app::internal
