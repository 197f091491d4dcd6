#include <windows.h>

#include "engine/host_api.h"
#include "engine/windows/handles.h"

namespace veltrin {

namespace {
// shcore's GetDpiForMonitor exists from Windows 8.1 on; looked up at run time so the engine
// still loads where it is missing.
using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI

unsigned systemDpi() {
    win32::WindowDc screen(nullptr);
    int dpi = screen.get() ? GetDeviceCaps(screen.get(), LOGPIXELSX) : 0;
    return dpi > 0 ? static_cast<unsigned>(dpi) : 96;
}
}  // namespace

unsigned engineMonitorDpi(void* monitor) {
    static win32::UniqueModule shcore(LoadLibraryW(L"shcore.dll"));
    static auto getDpi = win32::procAddress<GetDpiForMonitorFn>(shcore.get(), "GetDpiForMonitor");
    if (getDpi && monitor) {
        UINT x = 0, y = 0;
        if (SUCCEEDED(getDpi(static_cast<HMONITOR>(monitor), kEffectiveDpi, &x, &y)) && x > 0) return x;
    }
    return systemDpi();
}

}  // namespace veltrin
