#pragma once

#include <string>

namespace veltrin::app::internal {

// The web application's start address: the administrator's policy's, else the one the
// application was built with (test builds: VELTRIN_TEST_HOME_URL=<address> replaces that for
// one run, so the end-to-end tests drive the product's own build against their loopback site).
const std::string& homeAddress();

}  // namespace veltrin::app::internal
