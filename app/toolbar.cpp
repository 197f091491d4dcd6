/*
 * Composes the bar as one padded row on a coloured, fixed-height strip, taking its text style from
 * the current theme. It keeps no state: each button is handed a callback given to the widget at
 * construction.
 */
#include "toolbar.h"

#include "engine/material/material.h"
#include "text_styles.h"

namespace veltrin::app::internal {

WidgetRef DesktopToolbar::build(BuildContext& context) const {
    const auto& theme = material::themeOf(context);
    // The new size also rescales the theme's line height in proportion: size 14 with line height
    // 20 would become 20 * 18 / 14, about 25.7.
    TextStyle name = styleFrom(theme.text.bodyMedium, 18, 800, kForeground);
    return make<ColoredBox>(
        kBackground,
        make<SizedBox>(
            -1, kHeight,
            make<Padding>(
                EdgeInsets{kInset, 0, kInset, 0},
                row({
                    make<AssetImage>("assets/icons/desktop_logo.png", kLogoHeight, "Veltrin Delivery logo"),
                    gap(14, 0),
                    make<Text>("Veltrin Delivery", name, TextAlign::start, false),
                    spacer(),
                    make<material::IconButton>(Icons::arrow_back, kForeground, "Back", onBack),
                    make<material::IconButton>(Icons::refresh, kForeground, "Refresh", onRefresh),
                    make<material::IconButton>(Icons::open_in_browser, kForeground, "Open in browser", onOpenInBrowser),
                }))));
}

}  // namespace veltrin::app::internal
