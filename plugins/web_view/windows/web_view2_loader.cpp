#include "web_view/windows/web_view2_loader.h"

#include <knownfolders.h>
#include <shlobj.h>

#include "engine/windows/handles.h"
#include "web_view/windows/web_view2_texts.h"

namespace veltrin::webview {

namespace {

using CreateEnvironment = HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                                   ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);

// The folder of the module this code is in (the plug-in DLL), with a trailing separator.
std::wstring ownFolder() {
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ownFolder), &self);
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(self, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

class LoaderStarter final : public EnvironmentStarter {
public:
    // The loader stays loaded for the life of the process: a start may still be pending in it
    // (its completion calls back into the loader's code) when the plug-in goes.

    HRESULT start(const std::wstring& dataFolder,
                  ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) override {
        if (!create_) {
            if (!module_) {
                // Only the copy installed beside the plug-in: never one found on the search path.
                const std::wstring path = ownFolder() + L"WebView2Loader.dll";
                module_ = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
            }
            if (!module_) return kLoaderMissing;
            create_ = win32::procAddress<CreateEnvironment>(module_, "CreateCoreWebView2EnvironmentWithOptions");
            if (!create_) return kLoaderMissing;
        }
        return create_(nullptr, dataFolder.empty() ? nullptr : dataFolder.c_str(), nullptr, handler);
    }

private:
    HMODULE module_ = nullptr;
    CreateEnvironment create_ = nullptr;
};

}  // namespace

std::unique_ptr<EnvironmentStarter> makeLoaderStarter() { return std::make_unique<LoaderStarter>(); }

std::wstring userDataFolder() {
    PWSTR local = nullptr;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &local)) || !local) {
        CoTaskMemFree(local);
        return {};
    }
    std::wstring folder = std::wstring(local) + L"\\Veltrin Delivery\\WebView2";
    CoTaskMemFree(local);
    const int made = SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS && made != ERROR_FILE_EXISTS) return {};
    return folder;
}

}  // namespace veltrin::webview
