/*
 * Supplies the Linux answers to the platform questions in the shared header. The home directory
 * comes from HOME or else from the user database, and the XDG rules turn it into the Downloads
 * folder.
 */
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "downloads_folder.h"
#include "environment_value.h"

namespace veltrin::app::internal {

namespace {

// A process started without HOME (from a service manager, say) still has a home directory.
std::optional<std::string> homeDirectory() {
    auto home = environmentValue("HOME");
    if (home && !home->empty()) return home;
    // sysconf may return -1 for "no fixed limit", hence the fallback size.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry still returns 0, with found left null. pw_dir points into buffer, so
    // it is copied out before returning.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir) {
        return std::string(found->pw_dir);
    }
    return std::nullopt;
}

}  // namespace

std::string userDownloadsFolder() { return xdgDownloadsFolder(homeDirectory(), environmentValue("XDG_CONFIG_HOME")); }

std::optional<std::string> userHomeFolder() { return homeDirectory(); }

char pathSeparator() { return '/'; }

bool deviceNamesReserved() { return false; }

NameRules platformNameRules() { return NameRules::posix(); }

}  // namespace veltrin::app::internal
