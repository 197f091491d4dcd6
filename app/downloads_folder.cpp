/*
 * Works out the folder downloads go to, and joins and adapts paths, from values the caller passes
 * in. On the XDG side xdgDownloadsFolder finds the settings file, parseXdgDownloadDir walks its
 * lines and parseLine accepts or rejects each one; when no line yields a folder, Downloads under
 * the home directory is used. The Windows side appends to the profile path and prefixes long
 * paths. No state is kept between calls.
 */
#include "downloads_folder.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string_view>

#include "file_system_error.h"

namespace veltrin::app::internal {

namespace {

// A variable set to an empty text counts as not set.
bool isSet(const std::optional<std::string>& value) { return value.has_value() && !value->empty(); }

// The size test keeps the root "/" from being reduced to an empty path.
std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

void skipBlanks(std::string_view& text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
}

// One line of user-dirs.dirs: XDG_DOWNLOAD_DIR="$HOME/Downloads" or XDG_DOWNLOAD_DIR="/abs".
// Shell quoting beyond backslash escapes is not part of the format.
std::optional<std::string> parseLine(std::string_view line, const std::string& home) {
    skipBlanks(line);
    constexpr std::string_view key = "XDG_DOWNLOAD_DIR";
    if (!line.starts_with(key)) return std::nullopt;
    line.remove_prefix(key.size());
    // Only blanks may stand between the key and "=", so a longer name such as XDG_DOWNLOAD_DIRS
    // fails the next test.
    skipBlanks(line);
    if (!line.starts_with('=')) return std::nullopt;
    line.remove_prefix(1);
    skipBlanks(line);
    if (!line.starts_with('"')) return std::nullopt;
    line.remove_prefix(1);

    std::string value;
    bool closed = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        // The character after a backslash is taken literally, so an escaped quote does not close
        // the value.
        if (line[i] == '\\' && i + 1 < line.size()) {
            value += line[++i];
        } else if (line[i] == '"') {
            closed = true;
            break;
        } else {
            value += line[i];
        }
    }
    // A value without its closing quote is rejected whole; text after the closing quote is
    // ignored.
    if (!closed) return std::nullopt;

    constexpr std::string_view homeVariable = "$HOME";
    if (std::string_view(value).starts_with(homeVariable)) {
        std::string rest = value.substr(homeVariable.size());
        if (!rest.empty() && rest.front() != '/') return std::nullopt;  // $HOMEWORK is no $HOME
        // With home "/home/u/", the value "$HOME/Files/" gives "/home/u/Files", and a bare "$HOME"
        // gives "/home/u", which xdgDownloadsFolder then recognises as the home folder.
        return withoutTrailingSlashes(withoutTrailingSlashes(home) + rest);
    }
    if (value.starts_with('/')) return withoutTrailingSlashes(value);
    return std::nullopt;
}

}  // namespace

std::string joinPath(const std::string& folder, const std::string& name, char separator) {
    if (!folder.empty() && folder.back() == separator) return folder + name;
    return folder + separator + name;
}

std::string windowsDownloadsFolder(const std::optional<std::string>& userProfile) {
    if (!isSet(userProfile)) throw FileSystemError("Windows user profile was not found.", "");
    return *userProfile + "\\Downloads";
}

std::string windowsLongPath(const std::string& utf8Path) {
    constexpr std::size_t kMaxPath = 260;
    if (nameLength(utf8Path, NameRules::win32()) < kMaxPath) return utf8Path;
    std::string path = utf8Path;
    std::replace(path.begin(), path.end(), '/', '\\');
    // Has to come before the network test below: these prefixes also start with two backslashes
    // and would be prefixed a second time.
    if (path.starts_with("\\\\?\\") || path.starts_with("\\\\.\\")) return path;
    const bool drive =
        path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && path[2] == '\\';
    if (drive) return "\\\\?\\" + path;
    // Drops the two leading backslashes, so \\server\share\f becomes \\?\UNC\server\share\f.
    if (path.starts_with("\\\\")) return "\\\\?\\UNC\\" + path.substr(2);
    // A relative path is returned from the untouched argument, so its "/" characters stay.
    return utf8Path;
}

std::optional<std::string> parseXdgDownloadDir(const std::string& userDirsText, const std::string& home) {
    std::optional<std::string> result;
    std::istringstream lines(userDirsText);
    std::string line;
    while (std::getline(lines, line)) {
        // Later lines win, as when the file is sourced by a shell.
        if (auto folder = parseLine(line, home)) result = std::move(folder);
    }
    return result;
}

std::string xdgDownloadsFolder(const std::optional<std::string>& home,
                               const std::optional<std::string>& xdgConfigHome) {
    if (!isSet(home)) throw FileSystemError("The home directory was not found.", "");
    // XDG_CONFIG_HOME counts only as an absolute path; a relative value is ignored.
    const std::string configHome =
        isSet(xdgConfigHome) && xdgConfigHome->front() == '/' ? *xdgConfigHome : joinPath(*home, ".config", '/');
    std::string homeDownloads = joinPath(withoutTrailingSlashes(*home), "Downloads", '/');
    std::ifstream file(joinPath(configHome, "user-dirs.dirs", '/'));
    // A settings file that cannot be opened is no error; the default folder applies.
    if (file) {
        std::stringstream text;
        text << file.rdbuf();
        // xdg-user-dirs points the setting at the home folder itself when ~/Downloads was
        // deleted. Files saved there sit among the user's settings and login scripts.
        if (auto folder = parseXdgDownloadDir(text.str(), *home))
            return *folder == withoutTrailingSlashes(*home) ? homeDownloads : *folder;
    }
    return homeDownloads;
}

}  // namespace veltrin::app::internal
