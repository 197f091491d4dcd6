#pragma once

#include <functional>
#include <string>

#include "engine/channels.h"
#include "engine/export.h"
#include "engine/geometry.h"

namespace veltrin {

// A native child (the web view) that the engine keeps fitted to the rectangle a platform-view
// widget reserves. The backend owns placement; the plug-in owns the native object.
class PlatformViewHandle {
public:
    virtual ~PlatformViewHandle() = default;
    virtual void* nativeView() const = 0;  // GtkWidget* on Linux, HWND on Windows
};

// What the engine's view offers to native plug-ins.
class PlatformViewRegistry {
public:
    virtual ~PlatformViewRegistry() = default;
    // Adds a native child under the engine's view. Placement (and visibility) follows the
    // platform-view widget with the same id; until one is laid out the child stays hidden.
    virtual void addPlatformView(int viewId, void* nativeView) = 0;
    virtual void removePlatformView(int viewId) = 0;
};

// Handed to a native plug-in's registration entry point.
class PluginRegistrar {
public:
    virtual ~PluginRegistrar() = default;
    virtual const std::string& pluginName() const = 0;
    virtual PluginRegistry& registry() = 0;
    virtual PlatformViewRegistry& platformViews() = 0;
    // The top-level window that holds the engine's view (GtkWindow* on Linux, HWND on Windows);
    // null until the view is embedded.
    virtual void* topLevelWindow() = 0;
    // The engine's view itself (GtkWidget* on Linux, HWND on Windows).
    virtual void* view() = 0;
    // Logical to physical pixels of the view right now.
    virtual double devicePixelRatio() = 0;
    // Called on the application thread when the engine shuts down, before the registry goes.
    virtual void onShutdown(std::function<void()> callback) = 0;
};

}  // namespace veltrin

// Every native plug-in library exports one such C-linkage function.
#define VELTRIN_PLUGIN_REGISTER(name) extern "C" VELTRIN_EXPORT void name(::veltrin::PluginRegistrar* registrar)
