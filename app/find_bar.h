#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/widgets/framework.h"
#include "engine/widgets/text_editing_controller.h"

namespace veltrin::app::internal {

// The find bar at the top of the page: the field (its text searched as it is typed), what was
// found ("3 of 17", "No results"), the previous and next match, and close. Enter moves to the
// next match, Shift+Enter to the one before, Esc closes.
class FindBar : public StatelessWidget {
public:
    FindBar(std::shared_ptr<TextEditingController> text, std::shared_ptr<FocusHandle> focus, std::string status,
            std::function<void(bool forward)> onNext, std::function<void()> onClose)
        : text(std::move(text)),
          focus(std::move(focus)),
          status(std::move(status)),
          onNext(std::move(onNext)),
          onClose(std::move(onClose)) {}
    std::shared_ptr<TextEditingController> text;
    std::shared_ptr<FocusHandle> focus;
    std::string status;
    std::function<void(bool forward)> onNext;
    std::function<void()> onClose;

    static constexpr double kFieldWidth = 280;
    WidgetRef build(BuildContext& context) const override;
};

}  // namespace veltrin::app::internal
