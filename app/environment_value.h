#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace veltrin::app::internal {

// The value of an environment variable; none when it is not set.
inline std::optional<std::string> environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace veltrin::app::internal
