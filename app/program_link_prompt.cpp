#include "program_link_prompt.h"

#include "engine/material/material.h"

namespace veltrin::app::internal {

std::string ProgramLinkPrompt::question(const std::string& scheme) {
    return "Open the program for " + scheme + ": links?";
}

std::string ProgramLinkPrompt::alwaysLabel(const std::string& origin) { return "Always allow for " + origin; }

WidgetRef ProgramLinkPrompt::build(BuildContext& context) const {
    const auto& theme = material::themeOf(context);
    TextStyle style = theme.text.bodyMedium;
    style.color = Color(theme.colors.onSurface);
    // 8 + a 40 px button + 8: the bar's height.
    return make<ColoredBox>(
        kBackground,
        make<Padding>(
            EdgeInsets::symmetric(16, 8),
            row({
                make<Semantics>(SemanticsProperties(SemanticsRole::status, question(scheme)).mergingDescendants(),
                                make<Text>(question(scheme), style, TextAlign::start)),
                spacer(),
                make<material::FilledButton>("Open", onOpen),
                gap(8, 0),
                make<material::FilledButton>("Cancel", onCancel),
                gap(8, 0),
                make<material::FilledButton>(alwaysLabel(origin), onAlways),
            })));
}

}  // namespace veltrin::app::internal
