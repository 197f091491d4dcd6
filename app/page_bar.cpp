/*
 * Lays out the question bar: the message first, then a spacer and one filled button per action, in
 * the order given. The bar holds no state; each button calls its action's own callback.
 */
#include "page_bar.h"

#include "engine/material/material.h"

namespace veltrin::app::internal {

WidgetRef PageBar::build(BuildContext& context) const {
    const auto& theme = material::themeOf(context);
    TextStyle style = theme.text.bodyMedium;
    style.color = Color(theme.colors.onSurface);
    std::vector<WidgetRef> children{
        make<Semantics>(SemanticsProperties(SemanticsRole::status, message).mergingDescendants(),
                        make<Text>(message, style, TextAlign::start)),
        spacer(),
    };
    for (std::size_t i = 0; i < actions.size(); ++i) {
        // The gap goes before each button except the first, so three buttons get two gaps.
        if (i > 0) children.push_back(gap(8, 0));
        children.push_back(make<material::FilledButton>(actions[i].label, actions[i].onPressed));
    }
    // 8 + a 40 px button + 8: the bar's height.
    return make<ColoredBox>(kBackground, make<Padding>(EdgeInsets::symmetric(16, 8), row(std::move(children))));
}

}  // namespace veltrin::app::internal
