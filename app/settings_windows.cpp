/*
 * Finds the settings folder from the user's environment, and replaces a file by writing a
 * temporary one and renaming it over the target, so a failed write leaves the old content in
 * place.
 */
#include <windows.h>

#include <filesystem>
#include <random>
#include <system_error>

#include "download_file_store.h"
#include "engine/windows/text.h"
#include "file_system_error.h"
#include "settings.h"
#include "windows_files.h"

namespace veltrin::app::internal {

std::optional<std::string> settingsFolder() {
    return windowsSettingsFolder(win32::environmentVariable(L"APPDATA"), win32::environmentVariable(L"USERPROFILE"));
}

void replaceFile(const std::string& path, const std::string& content) {
    thread_local std::mt19937_64 random{std::random_device{}()};
    const std::wstring target = pathFromUtf8(path).wstring();
    // Beside the target, so the move stays on one volume and is a rename; CREATE_NEW fails on a
    // name already taken.
    const std::wstring temporary = target + L"." + std::to_wstring(random()) + L".tmp";
    {
        // Opened without sharing, so this block must close the handle before the move below can
        // succeed.
        FileHandle file{
            CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)};
        if (file.get() == INVALID_HANDLE_VALUE)
            throw FileSystemError("Cannot write the settings", path, lastWindowsError());
        DWORD written = 0;
        const bool ok = WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
                        written == content.size() && FlushFileBuffers(file.get());
        if (!ok) {
            // The error is read first, since closing and deleting may overwrite it; the unshared
            // handle must be closed before the delete.
            auto error = lastWindowsError();
            file.reset();
            DeleteFileW(temporary.c_str());
            throw FileSystemError("Cannot write the settings", path, error);
        }
    }
    // Replaces the old file in one step; the new one was flushed first.
    if (!MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        auto error = lastWindowsError();
        DeleteFileW(temporary.c_str());
        throw FileSystemError("Cannot write the settings", path, error);
    }
}

}  // namespace veltrin::app::internal
