#include "veltrin_app.h"

#include "engine/material/material.h"
#include "shell.h"

namespace veltrin::app {

namespace {
constexpr Color kPageBackground{0xFFFFFFFF};
}

WidgetRef VeltrinDeliveryApp::build(BuildContext&) const {
    // One light theme, whatever the system's light or dark setting.
    static const auto theme = std::make_shared<const material::ThemeData>(material::ThemeData::light(kPageBackground));
    static const WidgetRef home = make<WindowsErpShell>();
    return make<material::MaterialApp>("Veltrin Delivery", theme, home);
}

}  // namespace veltrin::app
