#include "download_file_store.h"

#include "file_system_error.h"

namespace veltrin::app::internal {

std::filesystem::path pathFromUtf8(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

void createFolderWithParents(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(pathFromUtf8(folder), error);
    if (error) throw FileSystemError("Cannot create the Downloads folder", folder, error);
}

bool pathIsTaken(const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::symlink_status(pathFromUtf8(path), error);
    // A missing entry comes back as not_found, with the system's "no such file" in error too.
    if (status.type() == std::filesystem::file_type::not_found) return false;
    if (error) throw FileSystemError("Cannot check whether the file exists", path, error);
    return std::filesystem::exists(status);
}

}  // namespace veltrin::app::internal
