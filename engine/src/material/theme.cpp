/*
 * Builds the light theme and hands it down the tree: MaterialApp wraps its home in a ThemeScope,
 * and themeOf climbs from an element through its parents to the nearest scope, or falls back to a
 * white light theme.
 */
#include "engine/material/material.h"

namespace veltrin::material {

ThemeData ThemeData::light(Color scaffoldBackground) {
    ThemeData t;
    t.colors = lightScheme();
    t.scaffoldBackground = scaffoldBackground;
    const Color onSurface(t.colors.onSurface);
    t.text.bodyMedium = TextStyle{"Roboto", 14, 400, onSurface, 20, 0.25};
    t.text.bodySmall = TextStyle{"Roboto", 12, 400, onSurface, 16, 0.4};
    t.text.labelLarge = TextStyle{"Roboto", 14, 500, onSurface, 20, 0.1};
    t.text.titleLarge = TextStyle{"Roboto", 22, 400, onSurface, 28, 0};
    return t;
}

Size ThemeScope::layout(RenderElement& self, const BoxConstraints& c) const {
    auto& kids = self.children();
    if (kids.empty() || !kids[0]) return c.smallest();
    kids[0]->setOffset({});
    return kids[0]->layout(c);
}

const ThemeData& themeOf(BuildContext& context) {
    for (Element* e = &context; e; e = e->parent())
        if (auto* scope = dynamic_cast<const ThemeScope*>(&e->widget())) return *scope->data;
    // Built on the first lookup that finds no scope and kept from then on, so the returned
    // reference stays valid after the call.
    static const ThemeData fallback = ThemeData::light(Color(0xFFFFFFFF));
    return fallback;
}

WidgetRef MaterialApp::build(BuildContext&) const { return std::make_shared<ThemeScope>(theme, home); }

}  // namespace veltrin::material
