#include "veltrin_app.h"

#include "engine/material/material.h"
#include "shell.h"

namespace veltrin::app {

namespace {
constexpr Color kPageBackground{0xFFFFFFFF};
}

VeltrinDeliveryApp::VeltrinDeliveryApp(std::shared_ptr<internal::PageStart> start)
    : home_(make<WindowsErpShell>(std::move(start))) {}

WidgetRef VeltrinDeliveryApp::build(BuildContext&) const {
    // One light theme, whatever the system's light or dark setting.
    static const auto theme = std::make_shared<const material::ThemeData>(material::ThemeData::light(kPageBackground));
    return make<material::MaterialApp>("Veltrin Delivery", theme, home_);
}

}  // namespace veltrin::app
