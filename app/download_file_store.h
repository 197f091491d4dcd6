#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "download_file_names.h"

namespace veltrin::app::internal {

// Blocking file operations of a save; run them on a worker. Each fails with FileSystemError.

// Creates folder and every missing parent; an existing directory is success.
void createFolderWithParents(const std::string& folder);

// Whether anything (file, folder, link, even a dangling one) already bears this path.
bool pathIsTaken(const std::string& path);

// Where a saved file came from, marked on it the way the platform's browsers mark downloads
// (Linux: the user.xdg.origin.url and user.xdg.referrer.url attributes; Windows: the
// Zone.Identifier stream). Empty texts are left out; no mark at all when both are empty.
struct FileOrigin {
    std::string url;       // where the bytes came from
    std::string referrer;  // the page that asked for them
    bool empty() const { return url.empty() && referrer.empty(); }
};

// A file's bytes handed out in pieces; a source may throw (malformed content) part way.
using ByteSink = std::function<void(const std::uint8_t* bytes, std::size_t size)>;
using ByteSource = std::function<void(const ByteSink& sink)>;

// Writes what `source` hands out under the first name from `names` that is free in folder and
// returns the full path. The bytes go to a temporary file first and are flushed to the disk;
// only then does the file get its name, and an existing file is never replaced. A failed write
// (or a source that throws) leaves nothing behind. The source may be run more than once.
std::string writeNewFile(const std::string& folder, const ByteSource& source, DownloadNameSequence& names,
                         const FileOrigin& origin = {});
std::string writeNewFile(const std::string& folder, const std::vector<std::uint8_t>& bytes, DownloadNameSequence& names,
                         const FileOrigin& origin = {});

// The text of the Zone.Identifier stream Windows keeps on a downloaded file.
std::string zoneIdentifierText(const FileOrigin& origin);

// Marks a file with its origin; where the file system keeps no such marks, nothing happens.
void markOrigin(const std::string& path, const FileOrigin& origin);

// Whether a name in the Downloads folder is one of our own temporary files.
bool isOwnTemporaryName(std::string_view name);

// Removes our own temporary files in folder whose last change is older than maxAge: what a
// crash left behind. Nothing else is touched; a file that cannot be removed is left. Returns
// how many were removed.
int removeStaleTemporaryFiles(const std::string& folder, std::chrono::seconds maxAge);

// A fresh hidden name in folder for a file being written by someone else (the web view's own
// downloads); nothing is created.
std::string newTemporaryPath(const std::string& folder);

// Gives a finished temporary file in folder the first name from `names` that is free there, the
// same way writeNewFile does: flushed first, never replacing an existing file. Returns the full
// path; the temporary name is gone afterwards, also when this fails.
std::string adoptFile(const std::string& folder, const std::string& temporary, DownloadNameSequence& names,
                      const FileOrigin& origin = {});

// Adds what `source` hands out to the end of the file at path (a temporary file of ours that a
// download arriving in pieces is written into); `create` starts the file afresh instead.
void appendToFile(const std::string& path, const ByteSource& source, bool create);

// Removes a temporary file that will not be kept; a missing file is no error.
void discardFile(const std::string& path);

// UTF-8 text to a path, whatever the platform's own encoding of paths.
std::filesystem::path pathFromUtf8(const std::string& utf8);

}  // namespace veltrin::app::internal
