/*
 * Builds the find bar as one row from the values its owner passes in: a text field wrapped in a
 * key handler, the match status and three icon buttons. Nothing is searched or remembered here;
 * Enter and the arrow buttons call onNext, Esc and the close button onClose.
 */
#include "find_bar.h"

#include "engine/material/material.h"
#include "engine/material/text_field.h"
#include "engine/widgets/basic.h"
#include "engine/widgets/input.h"
#include "find_in_page.h"
#include "page_bar.h"

namespace veltrin::app::internal {

WidgetRef FindBar::build(BuildContext& context) const {
    const auto& theme = material::themeOf(context);
    TextStyle style = theme.text.bodyMedium;
    style.color = Color(theme.colors.onSurface);
    auto field = std::make_shared<material::TextField>(text);
    field->hint = FindInPage::kLabel;
    field->label = FindInPage::kLabel;
    field->focus = focus;
    // Copied so that the handlers hold the callbacks themselves and do not depend on this widget's
    // lifetime. Both must be set: calling an empty std::function throws.
    auto next = onNext;
    auto close = onClose;
    // The keys the field leaves alone: Enter moves, Esc closes (F3 and Ctrl+G are the window's).
    WidgetRef keyed = make<KeyHandler>(
        [next, close](const KeyEvent& key) {
            // Key releases are declined too, or one press of Enter would move twice. Shift is not
            // tested here because it picks the direction below.
            if (!key.down || key.control || key.alt) return false;
            if (key.key == Key::enter) {
                next(!key.shift);
                return true;
            }
            if (key.key == Key::escape) {
                close();
                return true;
            }
            return false;
        },
        make<SizedBox>(kFieldWidth, material::TextField::kHeight, field));
    const Color icons(theme.colors.onSurface);
    // The spacer keeps the buttons at the far end, whatever the length of the status.
    std::vector<WidgetRef> children{
        keyed,
        gap(12, 0),
        make<Semantics>(SemanticsProperties(SemanticsRole::status, status).mergingDescendants(),
                        make<Text>(status, style, TextAlign::start)),
        spacer(),
        make<material::IconButton>(Icons::keyboard_arrow_up, icons, "Previous match", [next] { next(false); }),
        make<material::IconButton>(Icons::keyboard_arrow_down, icons, "Next match", [next] { next(true); }),
        make<material::IconButton>(Icons::close, icons, "Close find bar", close),
    };
    return make<ColoredBox>(PageBar::kBackground,
                            make<Padding>(EdgeInsets::symmetric(16, 4), row(std::move(children))));
}

}  // namespace veltrin::app::internal
