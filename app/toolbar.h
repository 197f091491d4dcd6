/*
 * Declares a stateless widget whose callbacks and measurements are fixed once it is constructed;
 * build only reads them.
 */
#pragma once

#include <functional>

#include "engine/widgets/framework.h"

namespace veltrin::app::internal {

// The product bar across the top: logo, name and the back, refresh and open-in-browser actions.
class DesktopToolbar : public StatelessWidget {
public:
    DesktopToolbar(std::function<void()> onBack, std::function<void()> onRefresh, std::function<void()> onOpenInBrowser)
        : onBack(std::move(onBack)), onRefresh(std::move(onRefresh)), onOpenInBrowser(std::move(onOpenInBrowser)) {}
    // Const, so a different action needs a new widget rather than a change to this one.
    const std::function<void()> onBack;
    const std::function<void()> onRefresh;
    const std::function<void()> onOpenInBrowser;

    // The row has no top or bottom inset, so the 34 high logo has 20 to spare within these 54.
    static constexpr double kHeight = 54;
    static constexpr double kInset = 14;
    static constexpr double kLogoHeight = 34;
    static constexpr Color kBackground{0xFF002F32};
    static constexpr Color kForeground{0xFFFFFFFF};

    WidgetRef build(BuildContext& context) const override;
};

}  // namespace veltrin::app::internal
