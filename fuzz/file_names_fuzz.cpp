// The file-name rules: whatever a page suggests, the name that reaches the file system is one
// plain, non-empty name within the limit, with nothing that hides or reorders its text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "download_file_names.h"

using namespace veltrin::app::internal;

namespace {

void check(const std::string& name, const NameRules& rules) {
    if (name.empty() || nameLength(name, rules) > rules.limit) std::abort();
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos)
            std::abort();
    // Read character by character as the rules read it (a malformed sequence is one unit).
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t length = utf8SequenceLength(name, i);
        if (isInvisibleFormatCharacter(std::string_view(name).substr(i, length))) std::abort();
        i += length;
    }
    if (rules.windows && (name.back() == '.' || name.back() == ' ')) std::abort();
    if (rules.windows && avoidDeviceName(name, true) != name) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string suggested(reinterpret_cast<const char*>(data), size);
    const std::string safe = _safeFileName(suggested);
    for (const NameRules& rules : {NameRules::posix(), NameRules::win32()}) {
        const std::string fitted = fitFileName(safe, rules);
        check(fitted, rules);
        for (int counter : {1, 2, 10000}) check(timestampedFileName(fitted, 1785400000123, counter, rules), rules);
    }
    return 0;
}
