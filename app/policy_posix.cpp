#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "policy.h"

namespace veltrin::app::internal {

namespace {

PolicyReading failed(std::string text) {
    PolicyReading reading;
    reading.error = std::move(text);
    return reading;
}

// The file, and the folder that holds it (which could swap the file), must be the
// administrator's alone.
std::optional<std::string> unsafe(const std::string& path, unsigned allowedOwner) {
    for (const std::string& place : {path, path.substr(0, path.rfind('/'))}) {
        struct stat info {};
        if (::stat(place.c_str(), &info) != 0) continue;  // the file's absence is told elsewhere
        if (auto problem = unsafePolicyFile(path, info.st_uid, info.st_gid, info.st_mode, allowedOwner)) return problem;
    }
    return std::nullopt;
}

}  // namespace

PolicyReading readMachinePolicy() {
    std::string path = kPolicyFile;
    unsigned allowedOwner = 0;
#ifdef VELTRIN_TEST_HOOKS
    // Test builds only: VELTRIN_TEST_POLICY_FILE=<path> reads the policy from there, owned by the
    // user running the tests.
    if (const char* replaced = std::getenv("VELTRIN_TEST_POLICY_FILE"); replaced && *replaced) {
        path = replaced;
        allowedOwner = ::geteuid();
    }
#endif
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return {};  // no policy: the build's settings
        return failed("The administrator's policy " + path + " cannot be read: " + std::strerror(errno) + ".");
    }
    if (auto problem = unsafe(path, allowedOwner)) return failed(*problem);
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    if (in) text << in.rdbuf();
    if (!in || in.bad() || !S_ISREG(info.st_mode))
        return failed("The administrator's policy " + path + " cannot be read.");
    Json values = Json::parse(text.str(), nullptr, false);
    if (values.is_discarded()) return failed("The administrator's policy " + path + " is not valid JSON.");
    return readPolicy(values, path);
}

}  // namespace veltrin::app::internal
