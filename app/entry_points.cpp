// The C-linkage symbols the engine looks up in the application library.
#include <cstdio>
#include "app_main.h"

#include "engine/export.h"
#include "managed_settings.h"
#include "plugin_registrant.h"

extern "C" VELTRIN_EXPORT void veltrin_app_register_plugins() {
    veltrin::app::internal::PluginRegistrant::registerPlugins();
}

extern "C" VELTRIN_EXPORT void veltrin_app_main() { veltrin::detach(veltrin::app::main()); }

// --show-policy: prints the settings in effect and where each came from; 0, or 1 when the policy
// is unusable (the window would show that error).
extern "C" VELTRIN_EXPORT int veltrin_app_show_policy() {
    std::fputs(veltrin::app::internal::describeEffectiveSettings().c_str(), stdout);
    return veltrin::app::internal::policyError() ? 1 : 0;
}
