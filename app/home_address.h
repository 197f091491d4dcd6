#pragma once

#include <string>

namespace veltrin::app::internal {

// The web application's start address, fixed when the application is built.
inline const std::string kHomeAddress = VELTRIN_HOME_URL;

}  // namespace veltrin::app::internal
