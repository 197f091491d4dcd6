// The Linux edition's process: GTK, the project, the one window, the main loop.
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <dlfcn.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

#include "command_line.h"
#include "engine_host_window.h"
#include "single_instance.h"

namespace {
constexpr const char* kProgramName = "veltrin-delivery";

// --show-policy: the application library prints the settings in effect and where each came from;
// no window, no display needed.
int ShowPolicy(const std::string& applicationLibrary) {
    void* library = dlopen(applicationLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto* show = library ? reinterpret_cast<int (*)()>(dlsym(library, "veltrin_app_show_policy")) : nullptr;
    if (!show) {
        std::fprintf(stderr, "Veltrin Delivery: cannot read the settings from %s: %s\n", applicationLibrary.c_str(),
                     dlerror());
        return 1;
    }
    return show();
}
}  // namespace

int main(int argc, char** argv) {
    // Arguments are taken as given: GTK is not asked to read options out of them, so every one
    // reaches the application.
    std::vector<std::string> arguments = CollectCommandLineArguments(argc, argv);
    const std::string dataDirectory = ExecutableDirectory() + "/data";
    if (std::find(arguments.begin(), arguments.end(), "--show-policy") != arguments.end())
        return ShowPolicy(dataDirectory + "/app.so");
    // One program name however the executable is started (the /usr/bin link or the bundle):
    // it becomes the window's WM_CLASS (and the Wayland application id), which the installed
    // desktop entry names as its StartupWMClass.
    g_set_prgname(kProgramName);
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = g_getenv("DISPLAY");
        g_printerr("Veltrin Delivery: cannot open the display %s\n", display ? display : "(DISPLAY is not set)");
        return 1;
    }
    // After initialisation, which derives a capitalised class of its own.
    gdk_set_program_class(kProgramName);

    // Before anything is made: a second start of the same profile only brings the first window
    // forward. The usual data directory is the one XDG's rules give without XDG_DATA_HOME.
    SingleInstance instance;
    GtkHostWindow* shown = nullptr;
    const std::string usualDataHome = std::string(g_get_home_dir()) + "/.local/share";
    const SingleInstance::Role role =
        instance.Register(SingleInstance::ApplicationId(g_get_user_data_dir(), usualDataHome), [&shown] {
            if (shown && shown->windowHandle()) gtk_window_present(shown->windowHandle());
        });
    if (role == SingleInstance::Role::second) return 0;

    EngineHostWindow window(BuildEngineProject(dataDirectory, std::move(arguments)));
    window.SetIconPath(dataDirectory + "/" + veltrin::kAssetsDirectoryName + "/assets/icons/desktop_logo.png");
    if (!window.Create("Veltrin Delivery", Point{10, 10}, Size{1280, 720})) return 1;
    window.SetQuitWhenDestroyed(true);
    shown = &window;
    // A request to terminate closes the window as the user would, so the engine and the web
    // view end in order and the exit code stays 0.
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        g_unix_signal_add(
            signal,
            [](gpointer data) -> gboolean {
                static_cast<GtkHostWindow*>(data)->Close();
                return G_SOURCE_CONTINUE;
            },
            &window);
    gtk_main();
    shown = nullptr;
    return 0;
}
