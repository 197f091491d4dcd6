#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "download_file_names.h"
#include "download_file_store.h"
#include "engine/task.h"

namespace veltrin::app::internal {

// The same type as the engine's channel values (veltrin::Json).
using Json = nlohmann::json;

// The text form of a message entry: a text as it is, an integer in decimal, a boolean as
// "true" or "false". Numbers with a fraction or an exponent, lists and maps give their compact
// JSON text (1.5, [1,2], {"a":1}). null, and anything that is no JSON value, give none.
std::optional<std::string> entryText(const Json& value);

// The message's content as bytes: Base64-decoded when "encoding" is exactly "base64", else the
// UTF-8 bytes of its text form. A missing content is empty. Malformed Base64 throws
// Base64FormatError.
std::vector<std::uint8_t> _decodeDownloadBytes(const Json& message);

// The file name the message asks for ("download.bin" when it asks for none), made safe and
// fitted to the file system's rules.
std::string downloadFileName(const Json& message, const NameRules& rules);

// Hands the message's content out in pieces, the same bytes _decodeDownloadBytes gives, read in
// place from the message (never copied whole). Malformed Base64 throws Base64FormatError.
void streamDownloadBytes(const Json& message, const ByteSink& sink);

// Saves a download message into the user's Downloads folder and yields the full path of the
// new file. The disk work runs on the worker pool, so several saves can be under way at once
// and none of them holds up the application thread. An existing file is never replaced: a
// taken name gets a time stamp (and, for saves of one name in one millisecond, a counter).
// Fails with FileSystemError or Base64FormatError; a failed save leaves no file behind.
// `origin` is marked on the file (for a page's download: the page's address).
Task<std::string> _saveWindowsDownload(Json message, FileOrigin origin = {});

// The web view's own downloads (server attachments, links the page bridge leaves alone) are
// written by the web view into a temporary file in the Downloads folder and then named by the
// same rules as the bridge's: prepareWebViewDownload makes sure the folder exists and picks the
// temporary path; finishWebViewDownload gives the finished file its safe, free name and yields
// the full path; discardWebViewDownload removes what a failed one left.
Task<std::string> prepareWebViewDownload();

// Removes the temporary files of ours that a crash left in the Downloads folder (older than a
// day: a save of another instance may be under way). Never fails.
Task<void> removeStaleDownloads();
Task<std::string> finishWebViewDownload(std::string temporaryPath, std::string suggestedName, FileOrigin origin = {});
Task<void> discardWebViewDownload(std::string temporaryPath);

// The text shown after "Download failed: " for whatever a save, or decoding the message, threw.
std::string describeDownloadFailure(std::exception_ptr failure);

}  // namespace veltrin::app::internal
