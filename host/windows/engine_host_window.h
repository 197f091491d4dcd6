#pragma once

#include <memory>

#include "engine/host_api.h"
#include "engine/project.h"
#include "win32_window.h"

// The host's window: starts the engine on the project when created, registers the native
// plug-ins, embeds the engine's view and shows itself after the engine's first frame. Every
// top-level message goes to the engine first.
class EngineHostWindow : public Win32Window {
public:
    explicit EngineHostWindow(const veltrin::EngineProject& project);
    ~EngineHostWindow() override;

protected:
    LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    bool OnCreate() override;
    void OnDestroy() override;

private:
    veltrin::EngineProject project;
    std::unique_ptr<veltrin::EngineViewController> viewController;
};
