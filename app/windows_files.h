#pragma once

#include <windows.h>

#include <system_error>
#include <utility>

// What the Windows edition's file code shares: the last error as an error code, and a file
// handle that closes itself.
namespace veltrin::app::internal {

inline std::error_code lastWindowsError() {
    return std::error_code(static_cast<int>(GetLastError()), std::system_category());
}

class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    HANDLE get() const { return handle_; }
    // Closes it now, for the caller to know whether the last writes went through.
    BOOL close() { return CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE)); }

private:
    HANDLE handle_;
};

}  // namespace veltrin::app::internal
