/*
 * Puts the parts of a failed file operation into one text for what(), and keeps them separately
 * for callers that need only one. lastSystemError supplies the optional system reason.
 */
#include "file_system_error.h"

#include <cerrno>

namespace veltrin::app::internal {

namespace {

std::string describe(const std::string& message, const std::string& path,
                     const std::optional<std::error_code>& systemError) {
    std::string text = message;
    if (!path.empty()) text += " (path: " + path + ")";
    if (systemError) text += ": " + systemError->message();
    return text;
}

}  // namespace

// The base class is initialised first, so describe reads message and path before they are moved
// into the members.
FileSystemError::FileSystemError(std::string message, std::string path, std::optional<std::error_code> systemError)
    : std::runtime_error(describe(message, path, systemError)),
      message_(std::move(message)),
      path_(std::move(path)),
      systemError_(systemError) {}

// Call it straight after the failed operation, because a later library call may change errno.
std::error_code lastSystemError() { return std::error_code(errno, std::generic_category()); }

}  // namespace veltrin::app::internal
