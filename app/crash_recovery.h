#pragma once

#include <optional>

#include "engine/event_loop.h"

namespace veltrin::app::internal {

// What to do when the page's process has died: bring the page back by itself once; when it
// dies again within a minute of that, it is likely to keep dying, so the user decides.
class CrashRecovery {
public:
    static constexpr Milliseconds kWindow{60000};
    enum class Step { reload, showError };

    Step onProcessFailed(Milliseconds now) {
        const bool again = lastReload_ && now - *lastReload_ < kWindow;
        if (again) {
            lastReload_.reset();
            return Step::showError;
        }
        lastReload_ = now;
        return Step::reload;
    }

private:
    std::optional<Milliseconds> lastReload_;
};

}  // namespace veltrin::app::internal
