#include <string>

#include "downloads_folder.h"
#include "engine/windows/text.h"

namespace veltrin::app::internal {

std::string downloadsFolder() { return windowsDownloadsFolder(win32::environmentVariable(L"USERPROFILE")); }

char pathSeparator() { return '\\'; }

bool deviceNamesReserved() { return true; }

NameRules platformNameRules() { return NameRules::win32(); }

}  // namespace veltrin::app::internal
