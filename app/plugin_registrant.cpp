/*
 * Registers the native URL launcher with the current engine; a standard exception is reported on
 * standard output and start-up goes on without the plug-in.
 */
#include "plugin_registrant.h"

#include <exception>
#include <iostream>

#include "engine/engine.h"
#include "url_launcher/url_launcher_client.h"

namespace veltrin::app::internal {

void PluginRegistrant::registerPlugins() {
    try {
        plugins::NativeUrlLauncher::registerWith(Engine::current().registry());
    } catch (const std::exception& e) {
        std::cout << "The plug-in url_launcher could not be registered (" << e.what()
                  << "); the application may not work as expected." << std::endl;
    }
}

}  // namespace veltrin::app::internal
