#pragma once

#include <string_view>

namespace veltrin::app::internal {

// The page bridge script (download_bridge.js), registered to run at the creation of every
// document. The text is embedded at build time from that file.
std::string_view downloadBridgeScript();

}  // namespace veltrin::app::internal
