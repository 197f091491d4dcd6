#pragma once

#include <string>

#ifdef VELTRIN_TEST_HOOKS
#include <cstdlib>
#endif

namespace veltrin::app::internal {

#ifdef VELTRIN_TEST_HOOKS
// Test builds only: VELTRIN_TEST_HOME_URL=<address> replaces the built-in home address for one
// run, so the end-to-end tests drive the product's own build against their loopback site.
inline std::string homeAddressOfThisRun(const char* builtIn) {
    const char* replaced = std::getenv("VELTRIN_TEST_HOME_URL");
    return replaced && *replaced ? replaced : builtIn;
}
inline const std::string kHomeAddress = homeAddressOfThisRun(VELTRIN_HOME_URL);
#else
// The web application's start address, fixed when the application is built.
inline const std::string kHomeAddress = VELTRIN_HOME_URL;
#endif

}  // namespace veltrin::app::internal
