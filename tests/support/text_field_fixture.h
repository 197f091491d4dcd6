#pragma once

// A text field alone in a headless view (320 wide, centred), with what tests of it need:
// the field's element, its owner's controller, and the pointer and keys as the view gets them.

#include <memory>
#include <string>

#include "engine/material/material.h"
#include "engine/material/text_field.h"
#include "engine/widgets/input.h"
#include "headless_frame.h"
#include "tree_queries.h"

namespace veltrin::testkit {

struct TextFieldFrame : HeadlessFrame<> {
    std::shared_ptr<TextEditingController> controller = std::make_shared<TextEditingController>();
    std::shared_ptr<FocusHandle> focus = std::make_shared<FocusHandle>();
    std::vector<std::string> keysAbove;  // what reached the KeyHandler above the field

    // The field, optionally with a button after it (for Tab).
    void showField(const std::string& hint = "Find in page", bool withButton = false) {
        auto field = std::make_shared<material::TextField>(controller);
        field->hint = hint;
        field->focus = focus;
        std::vector<WidgetRef> items{make<SizedBox>(320, -1, field)};
        if (withButton) items.push_back(make<material::FilledButton>("Next", [] {}));
        auto handler = make<KeyHandler>(
            [this](const KeyEvent& e) {
                keysAbove.push_back(e.name);
                return e.name == "Enter" || e.name == "Escape" || e.name == "F3";
            },
            row(items, CrossAxisAlignment::center, MainAxisSize::min));
        show(make<Center>(handler));
    }

    RenderElement& line() {
        auto found = findAll<EditableLine>(view);
        if (found.empty()) throw std::logic_error("no editable line");
        return static_cast<RenderElement&>(*found.front());
    }
    // Where the caret before a byte offset stands on the screen (the text as it is now).
    Offset at(std::size_t index) {
        TextStyle style = material::ThemeData::light(Color(0xFFFFFFFF)).text.bodyMedium;
        auto layout = backend.textSystem().layout(controller->text(), style, kInfinity, TextAlign::start);
        Rect r = line().globalRect();
        return {r.x + layout->caretX(index) - EditableLine::scrollOf(line()), r.y + r.height / 2};
    }
    void pointer(PointerEvent::Kind kind, Offset position, bool shift = false) {
        PointerEvent event;
        event.kind = kind;
        event.position = position;
        event.shift = shift;
        view.handlePointer(event);
        draw();
    }
    void click(Offset position, bool shift = false) {
        pointer(PointerEvent::Kind::move, position, shift);
        pointer(PointerEvent::Kind::down, position, shift);
        pointer(PointerEvent::Kind::up, position, shift);
    }
    // A new press, not a second click of the last one.
    void pause() { loop.advance(Milliseconds(1000)); }
    bool key(const std::string& name, bool shift = false, bool control = false) {
        KeyEvent e;
        e.name = name;
        e.shift = shift;
        e.control = control;
        e.key = name == "Enter"    ? Key::enter
                : name == "Escape" ? Key::escape
                : name == "Tab"    ? Key::tab
                : name == " "      ? Key::space
                                   : Key::other;
        bool used = view.handleKey(e);
        draw();
        return used;
    }
    void type(const std::string& text) {
        view.textInput({text, false});
        draw();
    }
};

}  // namespace veltrin::testkit
