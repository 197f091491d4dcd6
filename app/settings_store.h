#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/task.h"
#include "settings.h"

namespace veltrin::app::internal {

// The settings of this run: read once from the settings file, written back in the background
// whenever one changes. Writes never overlap, and the last change is the one that stays.
class SettingsStore : public std::enable_shared_from_this<SettingsStore> {
public:
    // Reads the file in the background; without a readable one the defaults apply.
    void startLoading();
    // Completes once the settings have been read (at once after that); never fails.
    Task<void> whenLoaded();
    const Settings& current() const { return settings_; }
    void setZoomFactor(double zoom);
    // Links of this scheme from pages of this origin open their program without asking again.
    void allowProgramLinks(const std::string& origin, const std::string& scheme);
    // The user's answer for good to pages of this origin asking for these kinds.
    void answerPermission(const std::string& origin, const std::vector<webview::PermissionKind>& kinds, bool allow);

private:
    Task<void> load();
    Task<void> save();

    bool loading_ = false, loaded_ = false;
    std::vector<Completer<void>> waiting_;
    std::optional<std::string> path_;
    Settings settings_;
    bool writing_ = false;
    bool changedWhileWriting_ = false;
};

}  // namespace veltrin::app::internal
