/*
 * Builds what the window shows when the page could not start: an icon, a fixed heading, the given
 * message and a Retry button, centred in a column no wider than kMaxWidth. The view keeps no
 * state; pressing Retry only calls the onRetry callback it was given.
 */
#include "error_view.h"

#include "engine/material/material.h"
#include "text_styles.h"

namespace veltrin::app::internal {

WidgetRef ErrorView::build(BuildContext& context) const {
    const auto& theme = material::themeOf(context);
    // The heading takes its colour from the theme, while the message below overrides the theme's
    // with kMessageColor.
    TextStyle heading = styleFrom(theme.text.bodyMedium, 22, 800, Color(theme.colors.onSurface));
    TextStyle body = theme.text.bodyMedium;
    body.color = kMessageColor;
    // The width limit sits outside the padding, so the text gets at most 520 - 2 * 24 = 472
    // across.
    return make<Center>(make<ConstrainedBox>(
        kMaxWidth,
        make<Padding>(EdgeInsets::all(kInset),
                      column(
                          {
                              make<Icon>(Icons::error_outline, 48, kIconColor),
                              gap(0, 14),
                              make<Semantics>(SemanticsProperties(SemanticsRole::text).asHeading().mergingDescendants(),
                                              make<Text>("Unable to load Veltrin Delivery", heading, TextAlign::start)),
                              gap(0, 8),
                              make<Text>(message, body, TextAlign::center),
                              gap(0, 18),
                              make<material::FilledButton>("Retry", onRetry),
                          },
                          MainAxisSize::min))));
}

}  // namespace veltrin::app::internal
