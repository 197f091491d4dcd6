#pragma once

// The calls a host executable makes into the engine. Everything else of the engine is reached
// through the application library and the plug-ins.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "engine/plugin_registrar.h"
#include "engine/project.h"

namespace veltrin {

class Engine;
class EngineViewController;

// Owns a running engine (application loaded, entry point started) and its view.
class EngineViewController {
public:
    virtual ~EngineViewController() = default;
    // Null when creating the engine failed.
    virtual Engine* engine() = 0;
    // The view's native handle (GtkWidget* / HWND); null when creating the view failed.
    virtual void* view() = 0;
    // Offers a message of the top-level window first. Windows only; other editions report
    // not handled. Returns the result when the engine handled it.
    virtual std::optional<std::intptr_t> handleTopLevelMessage(void* hwnd, unsigned message, std::uintptr_t wParam,
                                                               std::intptr_t lParam) = 0;
    // Draws the view again at once.
    virtual void forceRedraw() = 0;
};

// Creates the engine and its view (width and height in physical pixels), loads the project's
// application library, runs its plug-in registrant and then its entry point.
std::unique_ptr<EngineViewController> createViewController(int width, int height, const EngineProject& project);
// Shuts the view and the engine down (the application first) and frees them.
void destroyViewController(std::unique_ptr<EngineViewController> controller);

// Operations on a running engine.
void engineReloadSystemFonts(Engine& engine);
// Runs once after the engine has produced its next frame, then is dropped.
void engineSetNextFrameCallback(Engine& engine, std::function<void()> callback);
// A registrar for the named native plug-in; owned by the engine.
PluginRegistrar* enginePluginRegistrar(Engine& engine, const char* pluginName);

// The DPI of a monitor (HMONITOR on Windows; a GdkMonitor* on Linux): 96 means 100 %.
unsigned engineMonitorDpi(void* monitor);
// Rebinds the engine's own output streams to the process's standard streams.
void engineResyncOutputStreams();

}  // namespace veltrin
