/*
 * Finds the settings folder from the environment and replaces a file through a temporary one
 * beside it. The steps must keep their order: write, flush, close, rename, then flush the folder.
 * Any failure up to the rename removes the temporary file and throws, leaving the old file as it
 * was.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>

#include "downloads_folder.h"
#include "environment_value.h"
#include "file_system_error.h"
#include "settings.h"

namespace veltrin::app::internal {

namespace {

void writeAll(int fd, const std::string& content, const std::string& path) {
    std::size_t written = 0;
    while (written < content.size()) {
        // write may take less than it was given: if 60 of 100 bytes go out, the next round sends
        // 40 from offset 60.
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw FileSystemError("Cannot write the settings", path, lastSystemError());
        written += static_cast<std::size_t>(n);
    }
}

}  // namespace

std::optional<std::string> settingsFolder() {
    return xdgSettingsFolder(environmentValue("HOME"), environmentValue("XDG_CONFIG_HOME"));
}

void replaceFile(const std::string& path, const std::string& content) {
    thread_local std::mt19937_64 random{std::random_device{}()};
    const std::string temporary = path + "." + std::to_string(random()) + ".tmp";
    // O_EXCL refuses a name already in use rather than writing into another writer's file; 0600
    // keeps the settings to their owner.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw FileSystemError("Cannot write the settings", path, lastSystemError());
    try {
        writeAll(fd, content, path);
        // On the disk before it takes the old file's place, so a crash leaves one or the other.
        if (::fsync(fd) != 0) throw FileSystemError("Cannot write the settings", path, lastSystemError());
    } catch (...) {
        ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }
    if (::close(fd) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
        // Read before unlink, which may overwrite errno.
        auto error = lastSystemError();
        ::unlink(temporary.c_str());
        throw FileSystemError("Cannot write the settings", path, error);
    }
    // The rename is an entry in the folder, so the folder is flushed too; by then the new file is
    // in place, and a failure here is not reported.
    const std::string folder = path.substr(0, path.find_last_of('/') + 1);
    if (const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

}  // namespace veltrin::app::internal
