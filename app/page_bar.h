#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/widgets/framework.h"

namespace veltrin::app::internal {

// A bar between the toolbar and the page that asks the user something: a message and its
// answers as buttons. It takes space of its own above the page rather than lying over it,
// where the native web view below would take the clicks meant for it.
class PageBar : public StatelessWidget {
public:
    struct Action {
        std::string label;
        std::function<void()> onPressed;
    };
    PageBar(std::string message, std::vector<Action> actions)
        : message(std::move(message)), actions(std::move(actions)) {}
    const std::string message;
    const std::vector<Action> actions;

    static constexpr Color kBackground{0xFFE6F4F3};

    WidgetRef build(BuildContext& context) const override;
};

}  // namespace veltrin::app::internal
