#pragma once

#include <memory>

#include "engine/widgets/framework.h"

namespace veltrin::app {

namespace internal {
class PageStart;
}

// The root application: title, theme, locale and the shell screen as its only screen, which
// takes over the page begun at the start (where there is one).
class VeltrinDeliveryApp : public StatelessWidget {
public:
    explicit VeltrinDeliveryApp(std::shared_ptr<internal::PageStart> start = nullptr);
    WidgetRef build(BuildContext& context) const override;

private:
    WidgetRef home_;
};

}  // namespace veltrin::app
