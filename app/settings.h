#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>

#include "engine/channels.h"
#include "web_view/page_permissions.h"

namespace veltrin::app::internal {

// The user's settings of this application, kept between runs: the zoom, the links to other
// programs the user allowed for good, as schemes (lower case, without the colon) by origin, and
// the permissions pages asked for, allowed (true) or blocked, by origin and kind.
// Whatever else the file holds is written back as it was.
struct Settings {
    double zoomFactor = 1.0;
    // Whether the user chose the zoom (the file holds one); else the default zoom applies.
    bool zoomChosen = false;
    std::map<std::string, std::set<std::string>> programLinksAllowed;
    std::map<std::string, std::map<webview::PermissionKind, bool>> permissionAnswers;
    Json other = Json::object();

    std::optional<bool> permissionAnswer(const std::string& origin, webview::PermissionKind kind) const {
        auto found = permissionAnswers.find(origin);
        if (found == permissionAnswers.end()) return std::nullopt;
        auto answer = found->second.find(kind);
        return answer == found->second.end() ? std::nullopt : std::optional<bool>(answer->second);
    }

    bool programLinkAllowed(const std::string& origin, const std::string& scheme) const {
        auto found = programLinksAllowed.find(origin);
        return found != programLinksAllowed.end() && found->second.count(scheme) > 0;
    }
};

// The settings a file's text gives, and what was wrong with it, if anything: a damaged file
// or value gives the defaults in its place.
struct ParsedSettings {
    Settings settings;
    std::optional<std::string> problem;
};
ParsedSettings parseSettings(const std::string& text);
std::string serializeSettings(const Settings& settings);

// Where the settings live: $XDG_CONFIG_HOME/veltrin-delivery (~/.config when that is unset or
// not absolute) on Linux, %APPDATA%\Veltrin Delivery on Windows. Taking the environment's
// values, so both platforms' rules can be exercised anywhere; none when nothing tells.
std::optional<std::string> xdgSettingsFolder(const std::optional<std::string>& home,
                                             const std::optional<std::string>& xdgConfigHome);
std::optional<std::string> windowsSettingsFolder(const std::optional<std::string>& appData,
                                                 const std::optional<std::string>& userProfile);

// Blocking; run them on a worker.
// This platform's settings folder from the environment, per platform; none when the user's
// profile cannot be found.
std::optional<std::string> settingsFolder();
// This platform's settings file; none when the user's profile cannot be found.
std::optional<std::string> settingsFile();
// The settings in path; the defaults when there is no file. A file that cannot be read or
// understood is reported on standard error and gives the defaults.
Settings loadSettings(const std::string& path);
// Replaces the file at path all at once (a temporary file beside it, flushed, then renamed),
// making its folder first; throws FileSystemError.
void saveSettings(const std::string& path, const Settings& settings);
// The same step on its own, per platform.
void replaceFile(const std::string& path, const std::string& content);

}  // namespace veltrin::app::internal
