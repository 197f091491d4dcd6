#pragma once

#include <functional>
#include <string>

#include "engine/widgets/framework.h"

namespace veltrin::app::internal {

// Stands in for the web page when the web view could not start: what failed, and Retry.
class ErrorView : public StatelessWidget {
public:
    ErrorView(std::string message, std::function<void()> onRetry)
        : message(std::move(message)), onRetry(std::move(onRetry)) {}
    const std::string message;
    const std::function<void()> onRetry;

    static constexpr double kMaxWidth = 520;
    static constexpr double kInset = 24;
    static constexpr Color kIconColor{0xFFF44336};
    static constexpr Color kMessageColor{0x8A000000};

    WidgetRef build(BuildContext& context) const override;
};

}  // namespace veltrin::app::internal
