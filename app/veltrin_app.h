#pragma once

#include "engine/widgets/framework.h"

namespace veltrin::app {

// The root application: title, theme, locale and the shell screen as its only screen.
class VeltrinDeliveryApp : public StatelessWidget {
public:
    WidgetRef build(BuildContext& context) const override;
};

}  // namespace veltrin::app
