#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "download_file_store.h"
#include "downloads_folder.h"
#include "file_system_error.h"

namespace veltrin::app::internal {

namespace {

// Far more than saves of one name within one millisecond; only a broken clock gets here.
constexpr int kMaxNameAttempts = 10000;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // close() is where some file systems (NFS) report a failed write, so its result counts.
    int close() { return ::close(std::exchange(fd_, -1)); }

private:
    int fd_;
};

// Removes the file at path when a save gives up, unless told that the file was kept.
class RemoveUnlessKept {
public:
    explicit RemoveUnlessKept(std::string path) : path_(std::move(path)) {}
    RemoveUnlessKept(const RemoveUnlessKept&) = delete;
    RemoveUnlessKept& operator=(const RemoveUnlessKept&) = delete;
    ~RemoveUnlessKept() {
        if (!kept_) ::unlink(path_.c_str());
    }
    void keep() { kept_ = true; }

private:
    std::string path_;
    bool kept_ = false;
};

// Mode 0666 lets the process's umask decide, as for any file the user creates.
int createExclusively(const std::string& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

void writeAll(FileDescriptor& file, const std::uint8_t* bytes, std::size_t size, const std::string& target) {
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(file.get(), bytes + written, size - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileSystemError("Cannot write the downloaded file", target, lastSystemError());
        }
        written += static_cast<std::size_t>(n);
    }
}

void writeAllAndFlush(FileDescriptor& file, const ByteSource& source, const std::string& target) {
    source([&](const std::uint8_t* bytes, std::size_t size) { writeAll(file, bytes, size, target); });
    if (::fsync(file.get()) != 0) {
        throw FileSystemError("Cannot flush the downloaded file to the disk", target, lastSystemError());
    }
    if (file.close() != 0) throw FileSystemError("Cannot write the downloaded file", target, lastSystemError());
}

// A hidden name of our own, so a save in progress never looks like a finished download.
std::string createTemporary(const std::string& folder, const std::string& target, int& fd) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = newTemporaryPath(folder);
        fd = createExclusively(path);
        if (fd >= 0) return path;
        if (errno != EEXIST) {
            throw FileSystemError("Cannot create the downloaded file", target, lastSystemError());
        }
    }
    throw FileSystemError("Cannot create the downloaded file", target, std::make_error_code(std::errc::file_exists));
}

// File systems without hard links (FAT on a memory stick, some network shares) answer these.
bool hardLinksUnsupported(int error) {
    return error == EPERM || error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS;
}

// Makes the new directory entry itself durable; a file system that cannot sync a directory
// has nothing more to do.
void flushFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// How giving a finished temporary file its name went.
enum class Naming {
    linked,       // a hard link names it; the temporary name is still there
    renamed,      // it was renamed; the temporary name is gone
    taken,        // the name is taken: try the next one
    unsupported,  // the file system has neither hard links nor a rename that refuses to replace
    failed,       // anything else; `error` says what
};

// Names the file without ever replacing one: link() never replaces an existing entry (a name
// taken meanwhile answers EEXIST), and without hard links a rename with RENAME_NOREPLACE does the
// same in one step, so a half-written file never shows under the name the notice gives.
Naming nameWithoutReplacing(const std::string& temporary, const std::string& target, int& error) {
    if (::link(temporary.c_str(), target.c_str()) == 0) return Naming::linked;
    error = errno;
    if (error == EEXIST) return Naming::taken;
    if (!hardLinksUnsupported(error)) return Naming::failed;
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return Naming::renamed;
    error = errno;
    if (error == EEXIST) return Naming::taken;
    return error == EINVAL || error == ENOSYS || error == ENOTSUP ? Naming::unsupported : Naming::failed;
}

// Without hard links: create each candidate exclusively and write into it directly.
std::string writeInPlace(const std::string& folder, const ByteSource& source, DownloadNameSequence& names,
                         const FileOrigin& origin, std::string target) {
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt, target = joinPath(folder, names.next(), '/')) {
        const int fd = createExclusively(target);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) throw FileSystemError("Cannot create the downloaded file", target, lastSystemError());
        FileDescriptor file(fd);
        RemoveUnlessKept partial(target);
        markOrigin(target, origin);
        writeAllAndFlush(file, source, target);
        partial.keep();
        flushFolder(folder);
        return target;
    }
    throw FileSystemError("No free file name was found in the Downloads folder", folder);
}

}  // namespace

std::string writeNewFile(const std::string& folder, const ByteSource& source, DownloadNameSequence& names,
                         const FileOrigin& origin) {
    std::string target = joinPath(folder, names.next(), '/');
    int fd = -1;
    const std::string temporary = createTemporary(folder, target, fd);
    RemoveUnlessKept removeTemporary(temporary);
    {
        FileDescriptor file(fd);
        // Marked before it gets its name, so the finished file never shows without its origin.
        markOrigin(temporary, origin);
        writeAllAndFlush(file, source, target);
    }
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt, target = joinPath(folder, names.next(), '/')) {
        int error = 0;
        switch (nameWithoutReplacing(temporary, target, error)) {
            case Naming::renamed:
                removeTemporary.keep();
                [[fallthrough]];
            case Naming::linked:
                flushFolder(folder);
                return target;  // a linked file's temporary name goes with removeTemporary
            case Naming::taken:
                continue;
            case Naming::unsupported:
                // Only a file system that has neither is written under the final name itself.
                return writeInPlace(folder, source, names, origin, target);
            case Naming::failed:
                break;
        }
        throw FileSystemError("Cannot save the downloaded file", target,
                              std::error_code(error, std::generic_category()));
    }
    throw FileSystemError("No free file name was found in the Downloads folder", folder);
}

std::string adoptFile(const std::string& folder, const std::string& temporary, DownloadNameSequence& names,
                      const FileOrigin& origin) {
    RemoveUnlessKept removeTemporary(temporary);
    std::string target = joinPath(folder, names.next(), '/');
    markOrigin(temporary, origin);
    {
        // Whoever wrote it may not have flushed it; the notice promises the bytes are on disk.
        FileDescriptor file(::open(temporary.c_str(), O_RDONLY | O_CLOEXEC));
        if (file.get() < 0 || ::fsync(file.get()) != 0)
            throw FileSystemError("Cannot flush the downloaded file to the disk", target, lastSystemError());
    }
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt, target = joinPath(folder, names.next(), '/')) {
        int error = 0;
        switch (nameWithoutReplacing(temporary, target, error)) {
            case Naming::renamed:
                removeTemporary.keep();
                [[fallthrough]];
            case Naming::linked:
                flushFolder(folder);
                return target;
            case Naming::taken:
                continue;
            case Naming::unsupported:
            case Naming::failed:
                break;
        }
        throw FileSystemError("Cannot save the downloaded file", target,
                              std::error_code(error, std::generic_category()));
    }
    throw FileSystemError("No free file name was found in the Downloads folder", folder);
}

void discardFile(const std::string& path) { ::unlink(path.c_str()); }

void markOrigin(const std::string& path, const FileOrigin& origin) {
    // The attributes desktop browsers and file managers on Linux read. A file system without
    // user attributes (ENOTSUP) or a full one simply keeps the file unmarked: the mark is a
    // courtesy, never a reason to lose a download.
    if (!origin.url.empty()) ::setxattr(path.c_str(), "user.xdg.origin.url", origin.url.data(), origin.url.size(), 0);
    if (!origin.referrer.empty())
        ::setxattr(path.c_str(), "user.xdg.referrer.url", origin.referrer.data(), origin.referrer.size(), 0);
}

}  // namespace veltrin::app::internal
