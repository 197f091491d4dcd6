/*
 * Holds one run's settings in memory, reads them once on a worker and writes copies back as they
 * change. startLoading and whenLoaded share a single load, and whoever waits is released when it
 * ends, well or badly. The setters change settings_ at once and start save, which lets one write
 * run at a time and does nothing while path_ is unset.
 */
#include "settings_store.h"

#include <iostream>
#include <utility>

#include "engine/event_loop.h"
#include "engine/worker_pool.h"
#include "managed_settings.h"

namespace veltrin::app::internal {

namespace {
struct Loaded {
    std::optional<std::string> path;
    Settings settings;
};
}  // namespace

void SettingsStore::startLoading() {
    if (loading_ || loaded_) return;
    loading_ = true;
    detach(load());
}

Task<void> SettingsStore::whenLoaded() {
    // The coroutine can outlast its caller's hold on the store, so it keeps a reference of its own
    // until it ends.
    auto keepAlive = shared_from_this();
    if (loaded_) co_return;
    startLoading();
    Completer<void> completer;
    auto done = completer.future();
    waiting_.push_back(std::move(completer));
    co_await done;
}

Task<void> SettingsStore::load() {
    auto keepAlive = shared_from_this();
    Task<Loaded> reading = runOnWorker([] {
        Loaded loaded;
        loaded.path = settingsFile();
        if (loaded.path) loaded.settings = loadSettings(*loaded.path);
        return loaded;
    });
    try {
        Loaded loaded = co_await reading;
        path_ = std::move(loaded.path);
        settings_ = std::move(loaded.settings);
        // A zoom the user never chose is the one the administrator set, if any.
        if (!settings_.zoomChosen) settings_.zoomFactor = defaultZoom();
    } catch (...) {
        std::cerr << "Veltrin Delivery: cannot read the settings: " << describeError(std::current_exception()) << "\n";
    }
    // Set after a failure too, so that nobody waits for ever, and before the waiters are
    // completed, so that a new whenLoaded call returns at once.
    loaded_ = true;
    for (auto& waiter : std::exchange(waiting_, {})) waiter.complete();
}

void SettingsStore::setZoomFactor(double zoom) {
    // Picking the zoom that already applies by default still counts as a choice: it is saved and
    // outlasts a change of the default.
    if (settings_.zoomFactor == zoom && settings_.zoomChosen) return;
    settings_.zoomFactor = zoom;
    settings_.zoomChosen = true;
    detach(save());
}

void SettingsStore::allowProgramLinks(const std::string& origin, const std::string& scheme) {
    if (!settings_.programLinksAllowed[origin].insert(scheme).second) return;
    detach(save());
}

void SettingsStore::answerPermission(const std::string& origin, const std::vector<webview::PermissionKind>& kinds,
                                     bool allow) {
    for (webview::PermissionKind kind : kinds) settings_.permissionAnswers[origin][kind] = allow;
    detach(save());
}

Task<void> SettingsStore::save() {
    auto keepAlive = shared_from_this();
    if (!path_) co_return;
    if (writing_) {
        changedWhileWriting_ = true;
        co_return;
    }
    writing_ = true;
    do {
        changedWhileWriting_ = false;
        // The worker gets copies, so the setters can go on changing settings_ meanwhile. Three
        // changes during one write lead to one more write, with the latest values.
        Task<void> writing = runOnWorker([path = *path_, settings = settings_] { saveSettings(path, settings); });
        try {
            co_await writing;
        } catch (...) {
            // Settings are a convenience: the run goes on with them in memory.
            std::cerr << "Veltrin Delivery: cannot save the settings: " << describeError(std::current_exception())
                      << "\n";
        }
    } while (changedWhileWriting_);
    writing_ = false;
}

}  // namespace veltrin::app::internal
