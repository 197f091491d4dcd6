#pragma once

#include <windows.h>

#include <WebView2.h>

#include <memory>
#include <string>

namespace veltrin::webview {

// What starts a WebView2 environment: the SDK's loader on a user's machine, a fake in tests.
class EnvironmentStarter {
public:
    virtual ~EnvironmentStarter() = default;
    // A failure comes back either at once (the loader finds no runtime, for instance) or, after
    // S_OK here, through the handler; both end the start.
    virtual HRESULT start(const std::wstring& userDataFolder,
                          ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) = 0;
};

// The SDK's WebView2Loader.dll from the plug-in's own folder, loaded when first needed: a DLL
// linked at import time that is missing would end the process before it could say why.
// Answers kLoaderMissing when the DLL or its entry point is not there.
std::unique_ptr<EnvironmentStarter> makeLoaderStarter();

// %LOCALAPPDATA%\Veltrin Delivery\WebView2, created; empty when it cannot be.
std::wstring userDataFolder();

}  // namespace veltrin::webview
