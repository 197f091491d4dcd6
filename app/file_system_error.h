#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

namespace veltrin::app::internal {

// A failed file operation: what was attempted, on which path, and the system's own reason
// when it gave one. what() puts the three together for the user's notice.
class FileSystemError : public std::runtime_error {
public:
    FileSystemError(std::string message, std::string path, std::optional<std::error_code> systemError = std::nullopt);

    const std::string& message() const { return message_; }
    const std::string& path() const { return path_; }
    const std::optional<std::error_code>& systemError() const { return systemError_; }

private:
    std::string message_;
    std::string path_;
    std::optional<std::error_code> systemError_;
};

// The calling thread's last system error (errno), for FileSystemError.
std::error_code lastSystemError();

}  // namespace veltrin::app::internal
