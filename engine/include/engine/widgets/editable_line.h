#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/widgets/framework.h"
#include "engine/widgets/text_editing_controller.h"

namespace veltrin {

// What an editable line shows besides its text.
struct EditableLineLook {
    TextStyle style;
    Color caret{0xFF000000};
    Color selection{0x66000000};
    Color hint{0x99000000};
    double caretWidth = 2;
};

// One line of editable text: the controller's text, scrolled sideways to keep the caret in
// view, with its selection, the caret while focused, an input method's composition underlined,
// and a hint while empty. The pointer places the caret and selects (drag, double-click, Shift
// and click); the editing keys and typed text change the controller; other keys go on to the
// objects above it. The look (a box around it) is its builder's.
class EditableLine : public RenderWidget {
public:
    EditableLine(std::shared_ptr<TextEditingController> controller, EditableLineLook look)
        : controller(std::move(controller)), look(std::move(look)) {}
    std::shared_ptr<TextEditingController> controller;
    EditableLineLook look;
    std::string hint;
    // Its name to assistive technology ("Find in page").
    std::string label;
    bool focused = false;  // its builder tells it, from onFocusChange
    std::function<void(bool)> onFocusChange;
    std::shared_ptr<FocusHandle> focus;

    Size layout(RenderElement& self, const BoxConstraints& constraints) const override;
    void paint(RenderElement& self, PaintContext& context, Offset origin) const override;
    bool hitTestSelf(const RenderElement& /*self*/, Offset /*local*/) const override { return true; }
    bool listensToPointer() const override { return true; }
    bool takesPress() const override { return true; }
    Cursor cursor() const override { return Cursor::text; }
    void drag(RenderElement& self, DragPhase phase, const PointerDetails& details) const override;
    bool focusable() const override { return true; }
    bool focusesOnPress() const override { return true; }
    void focusChanged(bool focused) const override;
    bool keyPressed(RenderElement& self, const KeyEvent& event) const override;
    bool takesTextInput() const override { return true; }
    void textInput(RenderElement& self, const TextInputEvent& input) const override;
    std::optional<Rect> caretRect(const RenderElement& self) const override;
    FocusHandle* focusHandle() const override { return focus.get(); }
    std::optional<SemanticsProperties> semantics(const RenderElement& self) const override;

    // The horizontal scroll of the text (for tests): how far its start lies left of the box.
    static double scrollOf(const RenderElement& self);
};

}  // namespace veltrin
