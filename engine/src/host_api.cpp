// The host-facing calls that are the same on every edition; each backend's view_controller.cpp
// adds the ones that differ (creating the view, the monitor's DPI).
#include "engine/host_api.h"

#include <iostream>

#include "engine/engine.h"

namespace veltrin {

void destroyViewController(std::unique_ptr<EngineViewController> controller) { controller.reset(); }

void engineReloadSystemFonts(Engine& engine) { engine.reloadFonts(); }

void engineSetNextFrameCallback(Engine& engine, std::function<void()> callback) {
    engine.setNextFrameCallback(std::move(callback));
}

PluginRegistrar* enginePluginRegistrar(Engine& engine, const char* pluginName) {
    return engine.registrar(pluginName ? pluginName : "");
}

void engineResyncOutputStreams() {
    // The C streams may have been reopened (a console made on Windows) or written to directly:
    // the C++ stream objects go through them again, forget any error they met while there was
    // no stream behind them, and hand on what they hold.
    std::ios::sync_with_stdio(true);
    for (std::ostream* stream : {&std::cout, &std::cerr, &std::clog}) {
        stream->clear();
        stream->flush();
    }
}

}  // namespace veltrin
