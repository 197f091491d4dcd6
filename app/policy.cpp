/*
 * Checks the administrator's policy, combines two layers of it, and resolves its download folder.
 * readPolicy turns one source of JSON values into typed fields, noting each key's source, the
 * unknown keys and the first error. layerPolicies then puts one reading over another, field by
 * field. expandFolder comes later, once the user's folders are known, and unsafePolicyFile judges
 * a policy file by its owner and permissions. Bad values are reported as text in the results, not
 * as exceptions.
 */
#include "policy.h"

#include <cmath>
#include <sstream>
#include <stdexcept>

#include "uri.h"
#include "web_view/navigation_targets.h"
#include "zoom_levels.h"

namespace veltrin::app::internal {

namespace {

constexpr const char* kHomeUrl = "HomeUrl";
constexpr const char* kTrustedOrigins = "TrustedOrigins";
constexpr const char* kAllowedSchemes = "AllowedSchemes";
constexpr const char* kDownloadDirectory = "DownloadDirectory";
constexpr const char* kDevToolsEnabled = "DevToolsEnabled";
constexpr const char* kDefaultZoomKey = "DefaultZoom";

// A string is shown bare and any other value as JSON text, so messages do not put quotes inside
// quotes.
std::string shown(const Json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

std::string refusal(const char* key, const std::string& value, const std::string& what) {
    return std::string("The administrator's policy sets ") + key + " to \"" + value + "\", which is not " + what + ".";
}

// A list as JSON gives it, or as one text (a registry string) with spaces, commas or semicolons
// between its entries.
std::optional<std::vector<std::string>> entriesOf(const Json& value) {
    std::vector<std::string> entries;
    if (value.is_array()) {
        for (const Json& entry : value) {
            // One entry of another type spoils the whole list, rather than being dropped
            // unnoticed.
            if (!entry.is_string()) return std::nullopt;
            entries.push_back(entry.get<std::string>());
        }
        return entries;
    }
    if (!value.is_string()) return std::nullopt;
    // listEntries gives views into the JSON text, so each entry is copied into a string of its
    // own.
    for (std::string_view entry : plugins::listEntries(value.get_ref<const std::string&>()))
        entries.emplace_back(entry);
    return entries;
}

// Use parsed only after a true result: it may also have been filled in for an address that is then
// turned down, such as one with another scheme.
bool webAddress(const std::string& text, Uri* parsed) {
    try {
        *parsed = parseUri(text);
        return (parsed->scheme == "http" || parsed->scheme == "https") && !parsed->host.empty();
    } catch (const std::invalid_argument&) {
        return false;
    }
}

// Expects lower case, since the names turned down at the end are compared exactly; readPolicy
// lowers each entry before calling.
bool schemeName(const std::string& scheme) {
    if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme[0]))) return false;
    for (char c : scheme)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    // What the web view shows itself, or what runs code or reads local files, is no program's.
    for (const char* never : {"http", "https", "file", "javascript", "data", "blob", "about"})
        if (scheme == never) return false;
    return true;
}

}  // namespace

PolicyReading readPolicy(const Json& values, const std::string& source) {
    PolicyReading reading;
    if (!values.is_object()) {
        reading.error = "The administrator's policy (" + source + ") is not a set of named values.";
        return reading;
    }
    Policy& policy = reading.policy;
    // Keeps only the first error, so a later bad value does not replace the message. Reading goes
    // on, and good values after it still count.
    auto fail = [&reading](std::string text) {
        if (!reading.error) reading.error = std::move(text);
    };
    for (const auto& [key, value] : values.items()) {
        if (key == kHomeUrl) {
            Uri uri;
            // The type check must come first, because get<std::string>() throws on a value that is
            // not a string.
            if (!value.is_string() || !webAddress(value.get<std::string>(), &uri)) {
                fail(refusal(kHomeUrl, shown(value), "a web address"));
                continue;
            }
            policy.homeUrl = value.get<std::string>();
        } else if (key == kTrustedOrigins) {
            auto entries = entriesOf(value);
            if (!entries) {
                fail(refusal(kTrustedOrigins, shown(value), "a list of origins"));
                continue;
            }
            std::vector<std::string> origins;
            for (const std::string& entry : *entries) {
                Uri uri;
                // An origin is scheme, host and port: a path or query means it is something else.
                if (!webAddress(entry, &uri) || (!uri.rest.empty() && uri.rest != "/")) {
                    fail(refusal(kTrustedOrigins, entry, "an origin"));
                    break;
                }
                origins.push_back(uri.origin());
            }
            // The counts differ exactly when the loop stopped at a bad entry, so a partly read
            // list is not used. An empty list matches, 0 and 0, and is stored as set.
            if (origins.size() == entries->size()) policy.trustedOrigins = std::move(origins);
        } else if (key == kAllowedSchemes) {
            auto entries = entriesOf(value);
            if (!entries) {
                fail(refusal(kAllowedSchemes, shown(value), "a list of schemes"));
                continue;
            }
            std::string schemes;
            bool usable = true;
            for (std::string scheme : *entries) {
                // Accepts the colon people tend to write: "MailTo:" becomes "MailTo" here and
                // "mailto" on the next line.
                if (!scheme.empty() && scheme.back() == ':') scheme.pop_back();
                for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                if (!schemeName(scheme)) {
                    fail(refusal(kAllowedSchemes, scheme, "a scheme of other programs"));
                    usable = false;
                    break;
                }
                schemes += (schemes.empty() ? "" : " ") + scheme;
            }
            // An empty list is stored as an empty text, which differs from no value:
            // programLinkSchemes then returns it in place of the built schemes.
            if (usable) policy.allowedSchemes = schemes;
        } else if (key == kDownloadDirectory) {
            // Checked once the user's folders are known (expandFolder); only its form here.
            if (!value.is_string() || value.get<std::string>().empty()) {
                fail(refusal(kDownloadDirectory, shown(value), "a folder"));
                continue;
            }
            policy.downloadDirectory = value.get<std::string>();
        } else if (key == kDevToolsEnabled) {
            // A registry value is a number: 0 or 1.
            if (value.is_boolean())
                policy.devToolsEnabled = value.get<bool>();
            else if (value.is_number_integer() && (value.get<long long>() == 0 || value.get<long long>() == 1))
                policy.devToolsEnabled = value.get<long long>() == 1;
            else {
                fail(refusal(kDevToolsEnabled, shown(value), "true or false"));
                continue;
            }
        } else if (key == kDefaultZoomKey) {
            // NaN stands for "not a number we can use". A value of another type, or text that does
            // not parse, leaves it in place for the range check to refuse.
            double zoom = NAN;
            if (value.is_number()) {
                zoom = value.get<double>();
            } else if (value.is_string()) {
                // A registry string: "1.25".
                std::istringstream text(value.get<std::string>());
                // The classic locale reads "1.25" with a point, whatever locale the program runs
                // under.
                text.imbue(std::locale::classic());
                // The whole text must be the number: reading "1.25x" stops before the x without
                // reaching the end, so it is refused.
                if (!(text >> zoom) || !text.eof()) zoom = NAN;
            }
            // Written as a negated range because comparisons with NaN are false; testing for below
            // or above instead would let NaN through. The first and last zoom levels are the
            // limits, so the table must stay in ascending order.
            if (!(zoom >= kZoomLevels[0] && zoom <= kZoomLevels[std::size(kZoomLevels) - 1])) {
                fail(refusal(kDefaultZoomKey, shown(value), "a zoom from 0.5 to 3"));
                continue;
            }
            policy.defaultZoom = zoom;
        } else {
            // An unknown key is not an error; it is only collected, and machinePolicy reports it.
            reading.unknownKeys.push_back(key);
            continue;
        }
        policy.sources[key] = source;
    }
    return reading;
}

// The upper layer wins for each field it sets. If lower sets HomeUrl and DefaultZoom and upper
// only DefaultZoom, the result has lower's address and upper's zoom, with sources to match. Lists
// are replaced whole, not joined. A field added to Policy needs a line here, or the upper layer's
// value is lost.
PolicyReading layerPolicies(PolicyReading lower, PolicyReading upper) {
    PolicyReading merged = std::move(lower);
    Policy& to = merged.policy;
    Policy& from = upper.policy;
    if (from.homeUrl) to.homeUrl = from.homeUrl;
    if (from.trustedOrigins) to.trustedOrigins = from.trustedOrigins;
    if (from.allowedSchemes) to.allowedSchemes = from.allowedSchemes;
    if (from.downloadDirectory) to.downloadDirectory = from.downloadDirectory;
    if (from.devToolsEnabled) to.devToolsEnabled = from.devToolsEnabled;
    if (from.defaultZoom) to.defaultZoom = from.defaultZoom;
    for (auto& [key, source] : from.sources) to.sources[key] = source;
    // The machine's error is the one to show first.
    if (upper.error) merged.error = upper.error;
    for (auto& key : upper.unknownKeys) merged.unknownKeys.push_back(key);
    return merged;
}

// Replaces each ${name} with its folder and accepts only an absolute result. With home as /home/u,
// "${home}/Inbox" finds the brace at 6, looks up the 4 characters from 2, and goes on at 7, giving
// "/home/u/Inbox". An unclosed brace or an unknown name gives none.
std::optional<std::string> expandFolder(const std::string& pattern, const std::map<std::string, std::string>& folders) {
    std::string out;
    for (std::size_t i = 0; i < pattern.size();) {
        if (pattern.compare(i, 2, "${") == 0) {
            const std::size_t end = pattern.find('}', i);
            if (end == std::string::npos) return std::nullopt;
            auto folder = folders.find(pattern.substr(i + 2, end - i - 2));
            if (folder == folders.end()) return std::nullopt;
            // The inserted folder is not searched for further names, because i moves on in the
            // pattern, not in the output.
            out += folder->second;
            i = end + 1;
        } else {
            out += pattern[i++];
        }
    }
    // The checks look at the expanded text, so they cover the inserted folders too. A bare "/" or
    // "C:\" is too short to pass, and two dots in a row are refused anywhere, even within a name.
    const bool posixAbsolute = out.size() > 1 && out[0] == '/';
    // The slash after the colon is required because "C:Inbox" is relative to the drive's current
    // folder.
    const bool windowsAbsolute = out.size() > 3 && std::isalpha(static_cast<unsigned char>(out[0])) && out[1] == ':' &&
                                 (out[2] == '\\' || out[2] == '/');
    const bool network = out.size() > 2 && out.compare(0, 2, "\\\\") == 0;
    // A parent step could lead anywhere the administrator did not name.
    if ((!posixAbsolute && !windowsAbsolute && !network) || out.find("..") != std::string::npos) return std::nullopt;
    return out;
}

// Returns none when the file may be used, otherwise the reason it is not. It reads no file itself;
// the caller passes in the owner, group and mode.
std::optional<std::string> unsafePolicyFile(const std::string& path, unsigned owner, unsigned group, unsigned mode,
                                            unsigned allowedOwner) {
    // Octal permission bits. Group write is accepted only for group 0: with the allowed owner,
    // mode 0664 passes for group 0 but not for group 100, and 0666 fails for either.
    constexpr unsigned kGroupWrite = 020, kOthersWrite = 02;
    if (owner == allowedOwner && !(mode & kOthersWrite) && (!(mode & kGroupWrite) || group == 0)) return std::nullopt;
    return "The administrator's policy " + path +
           " can be changed by users other than the administrator, so it is not used.";
}

}  // namespace veltrin::app::internal
