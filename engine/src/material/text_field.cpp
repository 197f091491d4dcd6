/*
 * Draws a one-line text field and rebuilds it whenever its controller reports a change. The state
 * keeps one listener on the current controller: added at the start, moved when an update brings
 * another controller, removed on disposal. Each build makes a new editable line over that
 * controller and stacks it with a painted frame; the line reports focus back, and that picks the
 * frame's colour and width.
 */
#include "engine/material/text_field.h"

#include "engine/material/material.h"

namespace veltrin::material {

namespace {

class TextFieldState : public StateOf<TextField> {
public:
    void initState() override { listen(); }

    void didUpdateWidget(const StatefulWidget& oldWidget) override {
        // Controllers are compared by identity. The listener id belongs to the controller that
        // gave it, so it is handed back there before the new one is asked for another.
        if (static_cast<const TextField&>(oldWidget).controller == widget().controller) return;
        forget(static_cast<const TextField&>(oldWidget).controller);
        listen();
    }

    void dispose() override { forget(widget().controller); }

    WidgetRef build(BuildContext& context) override {
        const auto& theme = themeOf(context);
        const auto& colors = theme.colors;
        EditableLineLook look;
        look.style = theme.text.bodyMedium;
        look.style.color = Color(colors.onSurface);
        look.caret = Color(colors.primary);
        look.selection = Color(colors.primary).withOpacity(0.3);
        look.hint = Color(colors.onSurfaceVariant);
        auto line = std::make_shared<EditableLine>(widget().controller, look);
        line->hint = widget().hint;
        line->label = widget().label;
        line->focused = focused_;
        line->focus = widget().focus;
        line->onFocusChange = [this](bool f) {
            // A focus report that comes when the state is not mounted changes nothing, focused_
            // included.
            if (mounted()) setState([&] { focused_ = f; });
        };

        // The outline is painted as a ring between two rounded boxes: the outline colour, then
        // the surface inside it.
        const double stroke = focused_ ? 2 : 1;
        const Color outline(focused_ ? colors.primary : colors.outline);
        const Color surface(colors.surface);
        // Captured by value, since the painter runs after build() has returned. With focus a frame
        // 200 wide leaves a surface 196 wide, without it 198.
        auto frame =
            make<CustomPaint>(Size{-1, -1}, [stroke, outline, surface](Canvas& canvas, const Rect& r, Milliseconds) {
                canvas.fillRoundedRect(r, TextField::kRadius, outline);
                canvas.fillRoundedRect({r.x + stroke, r.y + stroke, r.width - 2 * stroke, r.height - 2 * stroke},
                                       TextField::kRadius - 1, surface);
            });
        auto content = make<Padding>(EdgeInsets::symmetric(TextField::kHorizontalPadding, 0), make<Center>(line));
        return make<SizedBox>(-1, TextField::kHeight,
                              make<Stack>(std::vector<Stack::Item>{{frame, 0, 0, true}, {content, 0, 0, true}}));
    }

private:
    void listen() {
        // The field shows what the controller holds, however it changed.
        listener_ = widget().controller->addListener([this] {
            if (mounted()) setState([] {});
        });
    }
    void forget(const std::shared_ptr<TextEditingController>& controller) {
        if (controller && listener_) controller->removeListener(listener_);
        // Zero stands for no listener, so a second call removes nothing.
        listener_ = 0;
    }

    TextEditingController::ListenerId listener_ = 0;
    bool focused_ = false;
};

}  // namespace

std::unique_ptr<State> TextField::createState() const { return std::make_unique<TextFieldState>(); }

}  // namespace veltrin::material
