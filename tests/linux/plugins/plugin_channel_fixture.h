#pragma once

// The Linux plug-ins over their channels, in this process: a virtual X display of the test's
// own, GTK on it, the engine's GLib loop and registry, and a registrar that hands the plug-ins a
// real top-level window. Calls go through the registry exactly as the application makes them.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "channel_call.h"
#include "engine/channels.h"
#include "engine/event_loop.h"
#include "engine/plugin_registrar.h"
#include "linux/glib_loop.h"
#include "test_environment.h"

namespace veltrin::plugintest {

// Xvfb on a display number it picks itself (-displayfd), for the life of the test process.
class VirtualDisplay {
public:
    VirtualDisplay(int width, int height) {
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("no pipe for Xvfb");
        pid_ = fork();
        if (pid_ == 0) {
            // Gone with the test process however it ends, and off its output: ctest reads that
            // until every writer has closed it.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(fds[0]);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
            const std::string fd = std::to_string(fds[1]);
            const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
            // -noreset: see the end-to-end display (a client arriving while the last one leaves
            // would be dropped by the server's reset).
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                   "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) throw std::runtime_error("Xvfb did not start");
        name_ = ":" + number;
        setenv("DISPLAY", name_.c_str(), 1);
    }
    ~VirtualDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

private:
    pid_t pid_ = -1;
    std::string name_;
};

inline constexpr int kScreenWidth = 1280;
inline constexpr int kScreenHeight = 800;

// A desktop of the test process's own, set up before GTK or GLib first read the XDG folders
// (GLib reads them once per process): one program registered for the scheme x-veltrin-test,
// which writes the address it was given into `opened`, and nothing else, so no real program
// can ever start from these tests.
struct FakeDesktop {
    FakeDesktop() {
        const auto root = home.path();
        opened = root / "opened.txt";
        testkit::writeFile(root / "data/applications/veltrin-test-opener.desktop",
                           "[Desktop Entry]\nType=Application\nName=Test opener\nExec=sh -c 'printf %s \"$1\" > " +
                               opened.string() +
                               "' opener %u\nMimeType=x-scheme-handler/x-veltrin-test;\nNoDisplay=true\n");
        testkit::writeFile(root / "config/mimeapps.list",
                           "[Default Applications]\nx-scheme-handler/x-veltrin-test=veltrin-test-opener.desktop\n");
        keepSettingsSchemas();
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv("XDG_DATA_DIRS", (root / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (root / "config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
        setenv("GTK_USE_PORTAL", "0", 1);
    }
    testkit::TemporaryDirectory home{"veltrin-plugin-desktop"};
    std::filesystem::path opened;

private:
    // GLib finds its settings schemas in the data folders, which no longer name the system's:
    // the web view's own processes end at once without them. They name no program, so the
    // system's schemas stay in reach.
    static void keepSettingsSchemas() {
        if (std::getenv("GSETTINGS_SCHEMA_DIR")) return;
        const char* dirs = std::getenv("XDG_DATA_DIRS");
        std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
        for (std::size_t start = 0; start <= list.size();) {
            const std::size_t end = std::min(list.find(':', start), list.size());
            const std::filesystem::path schemas =
                std::filesystem::path(list.substr(start, end - start)) / "glib-2.0/schemas";
            if (std::filesystem::exists(schemas / "gschemas.compiled")) {
                setenv("GSETTINGS_SCHEMA_DIR", schemas.c_str(), 1);
                return;
            }
            start = end + 1;
        }
    }
};

inline FakeDesktop& fakeDesktop() {
    static FakeDesktop desktop;
    return desktop;
}

// The desktop, the display and GTK, once per process (GTK cannot be initialised twice).
inline void ensureGtk() {
    fakeDesktop();
    static VirtualDisplay display(kScreenWidth, kScreenHeight);
    // No accessibility bus here: GTK would look for one over D-Bus, which has no session.
    setenv("NO_AT_BRIDGE", "1", 1);
    static const bool initialised = gtk_init_check(nullptr, nullptr) != FALSE;
    if (!initialised) throw std::runtime_error("GTK could not open the virtual display");
}

class TestRegistrar : public PluginRegistrar, public PlatformViewRegistry {
public:
    explicit TestRegistrar(PluginRegistry& registry) : registry_(registry) {}
    const std::string& pluginName() const override { return name_; }
    PluginRegistry& registry() override { return registry_; }
    PlatformViewRegistry& platformViews() override { return *this; }
    void* topLevelWindow() override { return window_; }
    void* view() override { return view_; }
    double devicePixelRatio() override { return 1.0; }
    void onShutdown(std::function<void()> callback) override { shutdowns_.push_back(std::move(callback)); }

    void addPlatformView(int viewId, void* nativeView) override {
        auto* widget = static_cast<GtkWidget*>(nativeView);
        if (view_) gtk_fixed_put(GTK_FIXED(view_), widget, 0, 0);
        gtk_widget_set_size_request(widget, 400, 300);
        gtk_widget_show(widget);
        platformViews_[viewId] = widget;
    }
    void removePlatformView(int viewId) override {
        auto it = platformViews_.find(viewId);
        if (it == platformViews_.end()) return;
        if (view_ && gtk_widget_get_parent(it->second) == view_) gtk_container_remove(GTK_CONTAINER(view_), it->second);
        platformViews_.erase(it);
    }

    // A top-level window holding a stand-in for the engine's view, never shown.
    void makeWindow() {
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        view_ = gtk_fixed_new();
        gtk_container_add(GTK_CONTAINER(window_), view_);
    }
    void shutDown() {
        for (auto& callback : shutdowns_) callback();
        shutdowns_.clear();
    }
    void destroyWindow() {
        if (window_) gtk_widget_destroy(window_);
        window_ = nullptr;
        view_ = nullptr;
    }
    const std::map<int, GtkWidget*>& addedViews() const { return platformViews_; }

private:
    std::string name_ = "test";
    PluginRegistry& registry_;
    GtkWidget* window_ = nullptr;
    GtkWidget* view_ = nullptr;
    std::vector<std::function<void()>> shutdowns_;
    std::map<int, GtkWidget*> platformViews_;
};

class PluginChannel : public testing::Test {
protected:
    // GTK starts here, not in the constructor, so a test can set up its environment first
    // (GLib reads the XDG folders once, when GTK first asks for them).
    void SetUp() override { ensureGtk(); }
    ~PluginChannel() override {
        registrar_.shutDown();
        registrar_.destroyWindow();
        loop_.runPending();
    }

    // "value:<json>" or "error:<code>" (the message in `lastMessage_`); anything else the call
    // threw is "exception:<text>", which no plug-in should produce.
    std::string call(const std::string& channel, const std::string& method, Json arguments = nullptr) {
        testkit::ChannelCall call(registry_, channel, method, std::move(arguments));
        pumpUntil([&] { return call.done(); });
        if (!call.errorCode().empty()) {
            lastMessage_ = call.errorMessage();
            return "error:" + call.errorCode();
        }
        return call.done() ? call.outcome() : "no answer";
    }
    Json value(const std::string& channel, const std::string& method, Json arguments = nullptr) {
        const std::string outcome = call(channel, method, std::move(arguments));
        if (outcome.rfind("value:", 0) != 0) {
            ADD_FAILURE() << method << " did not succeed: " << outcome << " " << lastMessage_;
            return nullptr;
        }
        return Json::parse(outcome.substr(6));
    }
    // Runs the GLib main context (the engine's loop posts onto it) until the condition holds.
    bool pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            g_main_context_iteration(nullptr, FALSE);
            if (!condition()) g_usleep(1000);
        }
        return true;
    }

    GlibLoop loop_;
    CurrentLoop current_{loop_};
    PluginRegistry registry_{loop_};
    TestRegistrar registrar_{registry_};
    std::string lastMessage_;
};

}  // namespace veltrin::plugintest
