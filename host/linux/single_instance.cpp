#include "single_instance.h"

#include <cstdio>

namespace {
constexpr const char* kApplicationId = "com.veltrin.Delivery";
}

std::string SingleInstance::ApplicationId(const std::string& dataHome, const std::string& usualDataHome) {
    if (dataHome == usualDataHome) return kApplicationId;
    // An id element may hold letters, digits and underscores only: the profile's place, hashed.
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".Profile%08x", g_str_hash(dataHome.c_str()));
    return kApplicationId + std::string(suffix);
}

SingleInstance::Role SingleInstance::Register(const std::string& applicationId, std::function<void()> onActivate) {
    if (!g_application_id_is_valid(applicationId.c_str())) return Role::alone;
    application =
        veltrin::GObjectPtr<GApplication>::adopt(g_application_new(applicationId.c_str(), G_APPLICATION_DEFAULT_FLAGS));
    GError* error = nullptr;
    if (!g_application_register(application.get(), nullptr, &error)) {
        g_printerr(
            "Veltrin Delivery: not registered on the session bus (%s): a second start opens a second window, "
            "and pages' notifications show only where the engine reaches the desktop itself\n",
            error ? error->message : "unknown reason");
        g_clear_error(&error);
        application.reset();
        return Role::alone;
    }
    if (g_application_get_is_remote(application.get())) {
        // The first instance shows its window; this one has nothing more to do.
        g_application_activate(application.get());
        return Role::second;
    }
    activate = std::move(onActivate);
    g_signal_connect(application.get(), "activate", G_CALLBACK(&SingleInstance::OnActivate), this);
    // The process's application, for the plug-ins that send the desktop its notifications.
    g_application_set_default(application.get());
    // Held for the window's whole life: the main loop is GTK's own, not g_application_run.
    g_application_hold(application.get());
    return Role::first;
}

void SingleInstance::OnActivate(GApplication*, gpointer self) {
    auto* instance = static_cast<SingleInstance*>(self);
    if (instance->activate) instance->activate();
}
