#pragma once

#include <memory>

#include "engine/host_api.h"
#include "gtk_host_window.h"

// The host's one window: starts the engine on the project when created, registers the native
// plug-ins, holds the engine's view as its content and shows itself after the engine's first
// frame. The engine goes when the window is destroyed.
class EngineHostWindow : public GtkHostWindow {
public:
    explicit EngineHostWindow(veltrin::EngineProject project);
    ~EngineHostWindow() override;

protected:
    bool OnCreate() override;
    void OnDestroy() override;

private:
    veltrin::EngineProject project;
    std::unique_ptr<veltrin::EngineViewController> viewController;
};
