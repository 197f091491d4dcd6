#pragma once

#include <memory>
#include <string>

#include "engine/widgets/editable_line.h"
#include "engine/widgets/framework.h"
#include "engine/widgets/text_editing_controller.h"

namespace veltrin::material {

// A one-line text field with the outlined look, in the theme's colours: an outline that turns
// the primary colour and thicker while the field has the focus, the hint in a muted colour
// while it is empty. It edits the owner's controller; the owner may move the focus into it
// through a focus handle and hears the keys the field leaves alone (Enter, Escape) through a
// KeyHandler above it.
class TextField : public StatefulWidget {
public:
    explicit TextField(std::shared_ptr<TextEditingController> controller) : controller(std::move(controller)) {}
    std::shared_ptr<TextEditingController> controller;
    std::string hint;
    // Its name to assistive technology; the hint when empty.
    std::string label;
    std::shared_ptr<FocusHandle> focus;
    std::unique_ptr<State> createState() const override;

    static constexpr double kHeight = 40;
    static constexpr double kHorizontalPadding = 12;
    static constexpr double kRadius = 4;
};

}  // namespace veltrin::material
