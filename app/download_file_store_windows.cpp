#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "download_file_store.h"
#include "downloads_folder.h"
#include "file_system_error.h"
#include "windows_files.h"

namespace veltrin::app::internal {

namespace {

// Far more than saves of one name within one millisecond; only a broken clock gets here.
constexpr int kMaxNameAttempts = 10000;

// A name may be 255 units in a folder that is long already: the whole path can pass MAX_PATH.
std::wstring wide(const std::string& utf8) { return pathFromUtf8(windowsLongPath(utf8)).wstring(); }

std::string pathFromWide(const std::wstring& path) {
    const std::u8string text = std::filesystem::path(path).u8string();
    return std::string(text.begin(), text.end());
}

bool isNameTaken(DWORD error) { return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS; }

// Deletes the temporary file when a save gives up; once moved to its name there is nothing left.
class RemoveUnlessMoved {
public:
    explicit RemoveUnlessMoved(std::wstring path) : path_(std::move(path)) {}
    RemoveUnlessMoved(const RemoveUnlessMoved&) = delete;
    RemoveUnlessMoved& operator=(const RemoveUnlessMoved&) = delete;
    ~RemoveUnlessMoved() {
        if (!moved_) DeleteFileW(path_.c_str());
    }
    void moved() { moved_ = true; }

private:
    std::wstring path_;
    bool moved_ = false;
};

void writeAll(FileHandle& file, const std::uint8_t* bytes, std::size_t size, const std::string& target) {
    std::size_t written = 0;
    while (written < size) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - written, 1u << 30));
        DWORD done = 0;
        if (!WriteFile(file.get(), bytes + written, chunk, &done, nullptr)) {
            throw FileSystemError("Cannot write the downloaded file", target, lastWindowsError());
        }
        written += done;
    }
}

void writeAllAndFlush(FileHandle& file, const ByteSource& source, const std::string& target) {
    source([&](const std::uint8_t* bytes, std::size_t size) { writeAll(file, bytes, size, target); });
    if (!FlushFileBuffers(file.get())) {
        throw FileSystemError("Cannot flush the downloaded file to the disk", target, lastWindowsError());
    }
    if (!win32::closeFile(file)) throw FileSystemError("Cannot write the downloaded file", target, lastWindowsError());
}

// A virus scanner or the search indexer often holds a file it has just seen open for a moment;
// a move in that moment fails with a sharing violation that a short wait cures.
constexpr int kMoveAttempts = 6;
constexpr DWORD kMoveRetryMilliseconds = 100;

bool isPassingLock(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }

// Moves without ever replacing; a passing lock is waited out a few times. Leaves the move's
// error as the thread's last error when it fails.
bool moveWithoutReplacing(const std::wstring& source, const std::wstring& target) {
    for (int attempt = 1;; ++attempt) {
        // Without MOVEFILE_REPLACE_EXISTING the move fails instead of replacing a file that took
        // this name meanwhile.
        if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) return true;
        const DWORD error = GetLastError();
        if (!isPassingLock(error) || attempt == kMoveAttempts) return false;
        Sleep(kMoveRetryMilliseconds);
        SetLastError(error);
    }
}

}  // namespace

std::string writeNewFile(const std::string& folder, const ByteSource& source, DownloadNameSequence& names,
                         const FileOrigin& origin) {
    std::string target = joinPath(folder, names.next(), '\\');

    // A name of our own, so a save in progress never looks like a finished download.
    std::wstring temporary;
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = wide(newTemporaryPath(folder));
        handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE && !isNameTaken(GetLastError())) {
            throw FileSystemError("Cannot create the downloaded file", target, lastWindowsError());
        }
    }
    if (handle == INVALID_HANDLE_VALUE) {
        throw FileSystemError("Cannot create the downloaded file", target, lastWindowsError());
    }
    RemoveUnlessMoved removeTemporary(temporary);
    {
        FileHandle file(handle);
        writeAllAndFlush(file, source, target);
    }
    // The stream moves with the file, so the finished file never shows without its origin.
    markOrigin(pathFromWide(temporary), origin);
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt, target = joinPath(folder, names.next(), '\\')) {
        if (moveWithoutReplacing(temporary, wide(target))) {
            removeTemporary.moved();
            return target;
        }
        if (isNameTaken(GetLastError())) continue;
        throw FileSystemError("Cannot save the downloaded file", target, lastWindowsError());
    }
    throw FileSystemError("No free file name was found in the Downloads folder", folder);
}

std::string adoptFile(const std::string& folder, const std::string& temporary, DownloadNameSequence& names,
                      const FileOrigin& origin) {
    const std::wstring source = wide(temporary);
    RemoveUnlessMoved removeTemporary(source);
    markOrigin(temporary, origin);
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
        const std::string target = joinPath(folder, names.next(), '\\');
        if (moveWithoutReplacing(source, wide(target))) {
            removeTemporary.moved();
            return target;
        }
        if (isNameTaken(GetLastError())) continue;
        throw FileSystemError("Cannot save the downloaded file", target, lastWindowsError());
    }
    throw FileSystemError("No free file name was found in the Downloads folder", folder);
}

void discardFile(const std::string& path) { DeleteFileW(wide(path).c_str()); }

void markOrigin(const std::string& path, const FileOrigin& origin) {
    if (origin.empty()) return;
    // A file system without alternate data streams (FAT on a memory stick) keeps the file
    // unmarked: the mark is a courtesy, never a reason to lose a download.
    const std::wstring stream = wide(path) + L":Zone.Identifier";
    FileHandle file(
        CreateFileW(stream.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) return;
    const std::string text = zoneIdentifierText(origin);
    DWORD done = 0;
    WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
}

}  // namespace veltrin::app::internal
