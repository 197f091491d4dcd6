#include <windows.h>

#include <shlobj.h>

#include <string>

#include "engine/project.h"
#include "engine_host_window.h"
#include "single_instance.h"
#include "utils.h"

namespace {

// The main thread's COM apartment, left when asked or at the latest on the way out.
class ComApartment {
public:
    ComApartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    ~ComApartment() { Leave(); }
    void Leave() {
        if (entered_) CoUninitialize();
        entered_ = false;
    }

private:
    bool entered_ = true;
};

veltrin::EngineProject ProjectFrom(const std::wstring& directory) {
    veltrin::EngineProject project;
    std::string assets = veltrin::kAssetsDirectoryName;
    project.assetsPath = directory + L"\\" + std::wstring(assets.begin(), assets.end());
    project.icuDataPath = directory + L"\\icudtl.dat";
    project.applicationLibraryPath = directory + L"\\app.so";
    return project;
}

// The user's profile: where the web view keeps this user's data.
std::wstring ProfileFolder() {
    PWSTR local = nullptr;
    std::wstring folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local)) && local)
        folder = std::wstring(local) + L"\\Veltrin Delivery";
    CoTaskMemFree(local);
    return folder;
}

}  // namespace

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent()) CreateDebugConsole();

    ComApartment apartment;

    // A second start of the same profile brings the first window forward and ends.
    const SingleInstance instance(ProfileFolder());
    if (!instance.IsFirst()) return 0;

    veltrin::EngineProject project = ProjectFrom(L"data");
    project.entrypointArguments = CollectCommandLineArguments();

    EngineHostWindow window(project);
    if (!window.Create(L"Veltrin Delivery", {10, 10}, {1280, 720})) return 1;
    window.SetQuitWhenDestroyed(true);
    instance.Adopt(window.GetHandle());

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    apartment.Leave();
    return 0;
}
