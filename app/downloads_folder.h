#pragma once

#include <optional>
#include <string>

#include "download_file_names.h"

namespace veltrin::app::internal {

// Where downloads go: the administrator's policy's folder where it names one, else the user's
// Downloads folder on this platform; throws FileSystemError when the user's profile or home
// directory cannot be found. Reads the environment and, on Linux, the user's directory
// settings: call it off the application thread.
std::string downloadsFolder();
// The user's own Downloads folder, and home folder (none when it cannot be found).
std::string userDownloadsFolder();
std::optional<std::string> userHomeFolder();

// How this platform's paths are written and which file names it keeps for devices.
char pathSeparator();
bool deviceNamesReserved();
// What this platform's file systems take as one file name.
NameRules platformNameRules();

// folder, separator, name; no second separator when folder already ends with one.
std::string joinPath(const std::string& folder, const std::string& name, char separator);

// The rules behind downloadsFolder(), taking the environment's values so that both
// platforms' rules can be exercised anywhere.

// %USERPROFILE%\Downloads.
std::string windowsDownloadsFolder(const std::optional<std::string>& userProfile);

// The form of a Windows path that the system's file calls take at any length: an absolute path
// of MAX_PATH (260) UTF-16 units or more gets the \\?\ prefix (\\?\UNC\ for a network
// path), with "/" turned into "\", which that form does not translate. Shorter, relative and
// already prefixed paths are returned as they are.
std::string windowsLongPath(const std::string& utf8Path);

// XDG_DOWNLOAD_DIR from $XDG_CONFIG_HOME/user-dirs.dirs (or ~/.config/user-dirs.dirs), else
// ~/Downloads; ~/Downloads also when the setting names the home folder itself. The file is read
// on every call, so a changed setting is honoured at once.
std::string xdgDownloadsFolder(const std::optional<std::string>& home, const std::optional<std::string>& xdgConfigHome);

// The download directory that a user-dirs.dirs text names, with $HOME expanded; none when the
// text does not set it in one of the two forms the format allows ("$HOME/..." or "/...").
std::optional<std::string> parseXdgDownloadDir(const std::string& userDirsText, const std::string& home);

}  // namespace veltrin::app::internal
