/*
 * Supplies the Windows answers to the same platform questions, with USERPROFILE as the source of
 * both folders.
 */
#include <string>

#include "downloads_folder.h"
#include "engine/windows/text.h"

namespace veltrin::app::internal {

std::string userDownloadsFolder() { return windowsDownloadsFolder(win32::environmentVariable(L"USERPROFILE")); }

// An empty profile gives none here, whereas userDownloadsFolder throws for it.
std::optional<std::string> userHomeFolder() {
    std::optional<std::string> profile = win32::environmentVariable(L"USERPROFILE");
    return profile && !profile->empty() ? profile : std::nullopt;
}

char pathSeparator() { return '\\'; }

bool deviceNamesReserved() { return true; }

NameRules platformNameRules() { return NameRules::win32(); }

}  // namespace veltrin::app::internal
