// The C-linkage symbols the engine looks up in the application library.
#include "app_main.h"
#include "plugin_registrant.h"

extern "C" __attribute__((visibility("default"))) void veltrin_app_register_plugins() {
    veltrin::app::internal::PluginRegistrant::registerPlugins();
}

extern "C" __attribute__((visibility("default"))) void veltrin_app_main() { veltrin::detach(veltrin::app::main()); }
