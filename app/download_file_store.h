#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "download_file_names.h"

namespace veltrin::app::internal {

// Blocking file operations of a save; run them on a worker. Each fails with FileSystemError.

// Creates folder and every missing parent; an existing directory is success.
void createFolderWithParents(const std::string& folder);

// Whether anything (file, folder, link, even a dangling one) already bears this path.
bool pathIsTaken(const std::string& path);

// Writes bytes under the first name from `names` that is free in folder and returns the full
// path. The bytes go to a temporary file first and are flushed to the disk; only then does the
// file get its name, and an existing file is never replaced. A failed write leaves nothing
// behind.
std::string writeNewFile(const std::string& folder, const std::vector<std::uint8_t>& bytes,
                         DownloadNameSequence& names);

// A fresh hidden name in folder for a file being written by someone else (the web view's own
// downloads); nothing is created.
std::string newTemporaryPath(const std::string& folder);

// Gives a finished temporary file in folder the first name from `names` that is free there, the
// same way writeNewFile does: flushed first, never replacing an existing file. Returns the full
// path; the temporary name is gone afterwards, also when this fails.
std::string adoptFile(const std::string& folder, const std::string& temporary, DownloadNameSequence& names);

// Removes a temporary file that will not be kept; a missing file is no error.
void discardFile(const std::string& path);

// UTF-8 text to a path, whatever the platform's own encoding of paths.
std::filesystem::path pathFromUtf8(const std::string& utf8);

}  // namespace veltrin::app::internal
