#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>

#include "engine/linux/glib_ptr.h"

// The program's registration on the session bus: one running instance per profile, so two
// windows never share (and overwrite) one profile's data. A second start asks the first to show
// itself and ends. The registered application also carries the desktop notifications of pages.
class SingleInstance {
public:
    enum class Role {
        first,   // registered: later starts hand over to this process
        second,  // another process holds the profile and was asked to show itself
        alone,   // no session bus (or no registration): runs without either
    };

    // The application id for a profile under dataHome (the user's data directory): the
    // product's own for the user's usual one, one of its own for any other.
    static std::string ApplicationId(const std::string& dataHome, const std::string& usualDataHome);

    // Registers under the id; for `first`, onActivate runs each time a later start hands over.
    Role Register(const std::string& applicationId, std::function<void()> onActivate);

private:
    static void OnActivate(GApplication*, gpointer self);

    veltrin::GObjectPtr<GApplication> application;
    std::function<void()> activate;
};
