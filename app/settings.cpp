/*
 * Turns settings into JSON text and back, and finds, reads and replaces the file that holds them.
 * Reading runs from loadSettings to parseSettings, which takes out the keys it understands and
 * leaves the rest in `other`. Saving runs from serializeSettings, which starts from `other` and
 * puts those keys back, to the platform's replaceFile. Bad content comes back as a problem text
 * beside whatever was usable, while a failed save throws.
 */
#include "settings.h"

#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>
#include <system_error>

#include "download_file_store.h"
#include "downloads_folder.h"
#include "file_system_error.h"
#include "zoom_levels.h"

namespace veltrin::app::internal {

namespace {
// These names and words are the file's format: after a rename, values saved under the old key
// would count as unknown and land in `other`.
constexpr const char* kZoomKey = "zoomFactor";
constexpr const char* kProgramLinksKey = "programLinksAllowed";
constexpr const char* kPermissionsKey = "permissions";
constexpr const char* kAllow = "allow";
constexpr const char* kBlock = "block";
constexpr const char* kFileName = "settings.json";
}  // namespace

ParsedSettings parseSettings(const std::string& text) {
    ParsedSettings parsed;
    // With exceptions turned off, the parser marks bad text as discarded instead of throwing.
    Json value = Json::parse(text, nullptr, false);
    if (value.is_discarded()) {
        parsed.problem = "it is not valid JSON";
        return parsed;
    }
    if (!value.is_object()) {
        parsed.problem = "it does not hold an object";
        return parsed;
    }
    if (auto zoom = value.find(kZoomKey); zoom != value.end()) {
        // The type is tested first because get<double>() throws on a string. 0, -1 and "1.5" are
        // all refused and leave zoomChosen false.
        const bool usable = zoom->is_number() && std::isfinite(zoom->get<double>()) && zoom->get<double>() > 0;
        if (usable) {
            parsed.settings.zoomFactor = clampZoom(zoom->get<double>());
            parsed.settings.zoomChosen = true;
        } else
            parsed.problem = std::string("its ") + kZoomKey + " is not a positive number";
        // Taken out even when unusable, so that a bad value does not travel through `other` back
        // into the file.
        value.erase(zoom);
    }
    if (auto links = value.find(kProgramLinksKey); links != value.end()) {
        // {"https://erp.example.com": ["mailto", "tel"]}; what is not of that shape is dropped.
        bool usable = links->is_object();
        if (usable) {
            for (const auto& [origin, schemes] : links->items()) {
                if (!schemes.is_array()) {
                    usable = false;
                    continue;
                }
                // An origin gets its entry with its first good scheme: ["mailto", 7] keeps mailto
                // and notes a problem, [] leaves no entry.
                for (const Json& scheme : schemes)
                    if (scheme.is_string() && !scheme.get_ref<const std::string&>().empty())
                        parsed.settings.programLinksAllowed[origin].insert(scheme.get<std::string>());
                    else
                        usable = false;
            }
        }
        if (!usable) parsed.problem = std::string("its ") + kProgramLinksKey + " is not a map of origins to schemes";
        value.erase(links);
    }
    if (auto permissions = value.find(kPermissionsKey); permissions != value.end()) {
        // {"https://erp.example.com": {"notifications": "allow", "camera": "block"}}; an entry of
        // another shape, or a kind this version does not know, is dropped.
        bool usable = permissions->is_object();
        if (usable) {
            for (const auto& [origin, answers] : permissions->items()) {
                if (!answers.is_object()) {
                    usable = false;
                    continue;
                }
                for (const auto& [name, answer] : answers.items()) {
                    const auto kind = webview::permissionKindNamed(name);
                    if (kind && answer == kAllow)
                        parsed.settings.permissionAnswers[origin][*kind] = true;
                    else if (kind && answer == kBlock)
                        parsed.settings.permissionAnswers[origin][*kind] = false;
                    else
                        usable = false;
                }
            }
        }
        if (!usable)
            parsed.problem = std::string("its ") + kPermissionsKey + " is not a map of origins to answers by kind";
        value.erase(permissions);
    }
    parsed.settings.other = std::move(value);
    return parsed;
}

std::string serializeSettings(const Settings& settings) {
    Json value = settings.other.is_object() ? settings.other : Json::object();
    // An unchosen zoom stays out of the file; once written, it would read back as the user's
    // choice and shut out a later default.
    if (settings.zoomChosen) value[kZoomKey] = settings.zoomFactor;
    if (!settings.programLinksAllowed.empty()) {
        Json links = Json::object();
        for (const auto& [origin, schemes] : settings.programLinksAllowed) links[origin] = Json(schemes);
        value[kProgramLinksKey] = std::move(links);
    }
    if (!settings.permissionAnswers.empty()) {
        Json permissions = Json::object();
        for (const auto& [origin, answers] : settings.permissionAnswers)
            for (const auto& [kind, allowed] : answers)
                permissions[origin][webview::permissionKindName(kind)] = allowed ? kAllow : kBlock;
        value[kPermissionsKey] = std::move(permissions);
    }
    return value.dump(2) + "\n";
}

// With home /home/u and no XDG_CONFIG_HOME this gives /home/u/.config/veltrin-delivery; with
// XDG_CONFIG_HOME set to /cfg it gives /cfg/veltrin-delivery, whatever home is.
std::optional<std::string> xdgSettingsFolder(const std::optional<std::string>& home,
                                             const std::optional<std::string>& xdgConfigHome) {
    // A relative XDG_CONFIG_HOME is to be ignored, as the XDG base directory rules say.
    if (xdgConfigHome && !xdgConfigHome->empty() && xdgConfigHome->front() == '/')
        return joinPath(*xdgConfigHome, "veltrin-delivery", '/');
    if (!home || home->empty()) return std::nullopt;
    return joinPath(joinPath(*home, ".config", '/'), "veltrin-delivery", '/');
}

std::optional<std::string> windowsSettingsFolder(const std::optional<std::string>& appData,
                                                 const std::optional<std::string>& userProfile) {
    if (appData && !appData->empty()) return joinPath(*appData, "Veltrin Delivery", '\\');
    if (!userProfile || userProfile->empty()) return std::nullopt;
    return joinPath(joinPath(joinPath(*userProfile, "AppData", '\\'), "Roaming", '\\'), "Veltrin Delivery", '\\');
}

std::optional<std::string> settingsFile() {
    auto folder = settingsFolder();
    if (!folder) return std::nullopt;
    return joinPath(*folder, kFileName, pathSeparator());
}

Settings loadSettings(const std::string& path) {
    std::error_code error;
    const auto file = pathFromUtf8(path);
    // Only a certain absence is silent, as on a first run. When the check itself fails, reading is
    // still tried, and a failure there is reported.
    if (!std::filesystem::exists(file, error) && !error) return {};
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    // An empty file sets the fail bit on `text`, not on `in`, so it passes the next test and is
    // then turned down as invalid JSON.
    if (in) text << in.rdbuf();
    if (!in || in.bad()) {
        std::cerr << "Veltrin Delivery: cannot read the settings file " << path << "; using the defaults\n";
        return {};
    }
    ParsedSettings parsed = parseSettings(text.str());
    if (parsed.problem)
        std::cerr << "Veltrin Delivery: ignoring the settings file " << path << " (" << *parsed.problem
                  << "); using the defaults\n";
    // Returned even with a problem: an unusable zoom does not cost the user the links and
    // permissions that parsed.
    return parsed.settings;
}

void saveSettings(const std::string& path, const Settings& settings) {
    const auto file = pathFromUtf8(path);
    std::error_code error;
    // The temporary file is made beside the target, so the folder must exist first; one that
    // already does is no error.
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) throw FileSystemError("Cannot create the settings folder", path, error);
    replaceFile(path, serializeSettings(settings));
}

}  // namespace veltrin::app::internal
