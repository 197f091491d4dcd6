// The C-linkage symbols the engine looks up in the application library.
#include "app_main.h"
#include "engine/export.h"
#include "plugin_registrant.h"

extern "C" VELTRIN_EXPORT void veltrin_app_register_plugins() {
    veltrin::app::internal::PluginRegistrant::registerPlugins();
}

extern "C" VELTRIN_EXPORT void veltrin_app_main() { veltrin::detach(veltrin::app::main()); }
