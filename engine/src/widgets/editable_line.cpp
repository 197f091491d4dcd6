/*
 * Shapes, scrolls, paints and edits a single line of text that a controller owns. The widget's
 * methods are const, so what must last between frames sits in a LineCache stored on the render
 * element. Layout fills that cache and settles the scroll, then painting, hit lookup and the caret
 * rectangle read it, and they fall back to nothing or zero until a layout has run. Pointer, key
 * and text input change the text and selection through the controller, and the scroll follows the
 * caret at the next layout.
 */
#include "engine/widgets/editable_line.h"

#include <algorithm>
#include <any>
#include <cmath>

#include "engine/widgets/element_owner.h"

namespace veltrin {

namespace {

constexpr double kDefaultWidth = 200;
// Room kept beside the caret when the text scrolls, so the letter next to it shows.
constexpr double kScrollMargin = 2;

// What an editable line keeps between frames: its shaped text (with what it was shaped from),
// how far it is scrolled, and what a drag started from.
struct LineCache {
    // These four values are the key the layout was shaped from, and layout() compares them with
    // the current ones. Colour is not among them because paint() passes it when drawing.
    std::string text;
    std::string family;
    double size = 0;
    int weight = 0;
    std::shared_ptr<TextLayout> layout;
    std::string hintText;
    std::shared_ptr<TextLayout> hint;
    // Distance the text is shifted left. Add it to a box x to get a text x, subtract it to go
    // back.
    double scroll = 0;
    TextSelection dragOrigin;  // the word a double-click picked, or the caret a press placed
    bool byWord = false;
};

// Creates the cache on first use. It is held through a shared_ptr, so the reference stays good as
// long as the element keeps this cache.
LineCache& ensureCache(RenderElement& self) {
    if (!self.cache.has_value()) self.cache = std::make_shared<LineCache>();
    return *std::any_cast<std::shared_ptr<LineCache>&>(self.cache);
}

// The pointer form of any_cast gives null for an empty cache instead of throwing, so callers can
// ask before the first layout.
const LineCache* cachedLine(const RenderElement& self) {
    const auto* cache = std::any_cast<std::shared_ptr<LineCache>>(&self.cache);
    return cache ? cache->get() : nullptr;
}

// The width is unlimited, so the text is not wrapped to the box; layout() scrolls it instead.
std::shared_ptr<TextLayout> shape(RenderElement& self, const std::string& text, const TextStyle& style) {
    return self.owner()->textSystem().layout(text, style, kInfinity, TextAlign::start);
}

// Takes x relative to the box: with a scroll of 50, a press at 30 looks up 80 in the text.
std::size_t indexAt(const RenderElement& self, double x) {
    const LineCache* cache = cachedLine(self);
    if (!cache || !cache->layout) return 0;
    return cache->layout->indexAtX(x + cache->scroll);
}

}  // namespace

Size EditableLine::layout(RenderElement& self, const BoxConstraints& constraints) const {
    LineCache& cache = ensureCache(self);
    const std::string& text = controller->text();
    const TextStyle& style = look.style;
    // Shaping is repeated only when the text or the font differs from what the cache was made
    // from.
    if (!cache.layout || cache.text != text || cache.family != style.family || cache.size != style.size ||
        cache.weight != style.weight) {
        cache.text = text;
        cache.family = style.family;
        cache.size = style.size;
        cache.weight = style.weight;
        cache.layout = shape(self, text, style);
        // hintText does not record the font, so the hint is dropped here to have it shaped again
        // below in the new style.
        cache.hint.reset();
    }
    if (hint.empty()) {
        cache.hint.reset();
    } else if (!cache.hint || cache.hintText != hint) {
        cache.hintText = hint;
        cache.hint = shape(self, hint, style);
    }
    // The style's line height is the minimum, so the field does not depend on the shaped text
    // alone for its height.
    const double height = std::max(cache.layout->size().height, style.lineHeight);
    // An unbounded parent offers no width to fill, so a fixed one is used instead of infinity.
    const double width = std::isfinite(constraints.maxWidth) ? constraints.maxWidth : kDefaultWidth;
    Size size = constraints.constrain({width, height});

    // Scrolls just enough to keep the caret inside the box, and never past the text's end.
    const double caret = cache.layout->caretX(controller->selection().extent);
    // Example: a box 200 wide with a caret of 1 leaves a room of 197. A caret at 250 with no
    // scroll moves the scroll to 53, which puts the caret at 197.
    const double room = std::max(0.0, size.width - look.caretWidth - kScrollMargin);
    const double textWidth = cache.layout->size().width;
    if (caret - cache.scroll > room) cache.scroll = caret - room;
    if (caret - cache.scroll < 0) cache.scroll = caret;
    // Pulls the text back after a deletion: if it shrinks to a width of 100 with a room of 197,
    // the upper limit is 0 and the scroll returns to the start.
    cache.scroll = std::clamp(cache.scroll, 0.0, std::max(0.0, textWidth - room));
    return size;
}

void EditableLine::paint(RenderElement& self, PaintContext& context, Offset origin) const {
    const LineCache* cache = cachedLine(self);
    if (!cache || !cache->layout) return;
    Canvas& canvas = context.canvas();
    const Size size = self.size();
    const double height = cache->layout->size().height;
    const double top = origin.y + (size.height - height) / 2;
    const double left = origin.x - cache->scroll;
    const TextEditingValue& value = controller->value();

    // Scrolled text reaches outside the box, so everything up to restore() is clipped to it. A
    // return added in between would leave the clip in force.
    canvas.save();
    canvas.clipRect({origin.x, origin.y, size.width, size.height});
    // The hint starts at the box's own edge and ignores the scroll, which belongs to the real
    // text.
    if (value.text.empty() && cache->hint) canvas.drawText(*cache->hint, {origin.x, top}, look.hint);
    // Painted before the text so that the letters stay on top of the highlight.
    if (!value.selection.collapsed())
        for (const auto& span : cache->layout->rangeSpans(value.selection.start(), value.selection.end()))
            canvas.fillRect({left + span.from, top, span.to - span.from, height}, look.selection);
    canvas.drawText(*cache->layout, {left, top}, look.style.color);
    if (value.composing) {
        // What the input method is still composing is underlined.
        for (const auto& span : cache->layout->rangeSpans(value.composing->start, value.composing->end))
            canvas.fillRect({left + span.from, top + height - 2, span.to - span.from, 1}, look.style.color);
    }
    // A steady caret: a blinking one would need frames all the time the field has the focus.
    if (focused && value.selection.collapsed()) {
        // Rounded to a whole position, then centred on it: with a caret width of 2, 40.3 becomes
        // 40 and the bar covers 39 to 41.
        const double x = std::round(left + cache->layout->caretX(value.selection.extent));
        canvas.fillRect({x - look.caretWidth / 2, top, look.caretWidth, height}, look.caret);
    }
    canvas.restore();
}

// A press sets the selection and records where it began. Later phases work from that record, not
// from the current selection, so the result depends only on the origin and the pointer.
void EditableLine::drag(RenderElement& self, DragPhase phase, const PointerDetails& details) const {
    LineCache& cache = ensureCache(self);
    const std::size_t index = indexAt(self, details.local.x);
    if (phase == DragPhase::start) {
        TextSelection current = controller->selection();
        // Also true for a triple click, so a drag after one goes through the whole-word branch
        // too.
        cache.byWord = details.clickCount >= 2;
        if (details.clickCount >= 3) {
            controller->selectAll();
        } else if (cache.byWord) {
            controller->edit([&](TextEditor& e) { e.selectWordAt(index); });
        } else if (details.shift) {
            // Shift keeps the old base and moves only the other end to the pointer.
            controller->setSelection({current.base, index});
        } else {
            controller->setSelection(TextSelection::caret(index));
        }
        // Read back after the change because the controller's editor decides where the word begins
        // and ends.
        cache.dragOrigin = controller->selection();
        return;
    }
    if (phase == DragPhase::update || phase == DragPhase::end) {
        const TextSelection origin = cache.dragOrigin;
        if (!cache.byWord) {
            // The base stays fixed while the extent follows the pointer, so the extent may come
            // before the base when dragging left.
            controller->setSelection({origin.base, index});
            return;
        }
        // A drag after a double-click selects whole words, keeping the first one.
        TextEditor words(TextEditingValue{controller->text(), TextSelection::caret(index), std::nullopt});
        // A temporary editor finds the word under the pointer without touching the controller's
        // selection.
        words.selectWordAt(index);
        const TextSelection word = words.value().selection;
        // Example in "hello world again" with "world" (6 to 11) picked: over "hello" the word ends
        // at 5, so the selection runs from 11 back to 0. Over "again" it runs from 6 to 17. Either
        // way "world" stays selected.
        if (word.end() <= origin.start())
            controller->setSelection({origin.end(), word.start()});
        else
            controller->setSelection({origin.start(), std::max(word.end(), origin.end())});
    }
}

void EditableLine::focusChanged(bool nowFocused) const {
    // Runs before the hook, so the hook finds the composition already finished.
    if (!nowFocused) controller->edit([](TextEditor& e) { e.finishComposing(); });
    if (onFocusChange) {
        auto hook = onFocusChange;  // the hook may rebuild the field
        hook(nowFocused);
    }
}

// Returns true when the field uses the key, false to leave it to others. Each edit goes through
// the controller.
bool EditableLine::keyPressed(RenderElement& self, const KeyEvent& event) const {
    const std::string& name = event.name;
    // No editing key goes with Alt: Alt+Left and the like stay the window's (going back).
    if (event.alt) return false;
    const bool word = event.control;
    auto moveBy = [&](CaretMotion motion) {
        controller->edit([&](TextEditor& e) { e.move(motion, event.shift); });
        return true;
    };
    if (name == "ArrowLeft") return moveBy(word ? CaretMotion::wordBackward : CaretMotion::characterBackward);
    if (name == "ArrowRight") return moveBy(word ? CaretMotion::wordForward : CaretMotion::characterForward);
    if (name == "Home") return moveBy(CaretMotion::lineStart);
    if (name == "End") return moveBy(CaretMotion::lineEnd);
    if (name == "Backspace") {
        controller->edit([&](TextEditor& e) { e.deleteBackward(word); });
        return true;
    }
    if (name == "Delete") {
        controller->edit([&](TextEditor& e) { e.deleteForward(word); });
        return true;
    }
    // Control with a letter not listed here returns false before the printable test below can
    // claim it.
    if (event.control && !event.alt) {
        ElementOwner* owner = self.owner();
        if (name == "a") {
            controller->selectAll();
            return true;
        }
        // Must come before the plain "z" test, which would otherwise turn Control+Shift+Z into an
        // undo.
        if ((name == "z" && event.shift) || name == "y") {
            controller->edit([](TextEditor& e) { e.redo(); });
            return true;
        }
        if (name == "z") {
            controller->edit([](TextEditor& e) { e.undo(); });
            return true;
        }
        if (name == "c" || name == "x") {
            const std::string selected = controller->editor().selectedText();
            // With nothing selected the clipboard keeps its contents, yet the key still counts as
            // used.
            if (!selected.empty() && owner) owner->setClipboardText(selected);
            if (name == "x") controller->edit([](TextEditor& e) { e.cut(); });
            return true;
        }
        if (name == "v") {
            std::string pasted = owner ? owner->clipboardText() : std::string();
            // One line: line breaks in what is pasted become spaces.
            std::replace(pasted.begin(), pasted.end(), '\n', ' ');
            // Together with the replacement above, a "\r\n" pair becomes one space, not two.
            std::erase(pasted, '\r');
            if (!pasted.empty()) controller->edit([&](TextEditor& e) { e.insert(pasted, true); });
            return true;
        }
        return false;
    }
    // Printable keys arrive again as text from the input method: they are the field's, and no
    // shortcut of a single letter fires while it has the focus.
    if (!event.alt && event.key != Key::enter && event.key != Key::escape && event.key != Key::tab) {
        // Names are taken as UTF-8: one byte from 0x20 up, or up to four bytes starting with a
        // non-ASCII one, as in "é". A name such as "F5" is two ASCII bytes and does not count.
        const bool printable =
            !name.empty() && (name.size() == 1 ? name[0] >= 0x20 : name.size() <= 4 && (name[0] & 0x80) != 0);
        // Claims the key without inserting anything; the letter itself comes through textInput().
        if (printable || event.key == Key::space) return true;
    }
    return false;
}

void EditableLine::textInput(RenderElement& /*self*/, const TextInputEvent& input) const {
    // Text still being composed replaces the previous composition and is passed on unchanged, line
    // breaks included.
    if (input.composing) {
        controller->edit([&](TextEditor& e) { e.setComposing(input.text); });
        return;
    }
    std::string text = input.text;
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::erase(text, '\r');
    // An empty commit sets an empty composition instead of inserting an empty string.
    controller->edit([&](TextEditor& e) {
        if (text.empty())
            e.setComposing({});
        else
            e.insert(text);
    });
}

// The rectangle is relative to the element, with no origin added, and uses the same scroll and
// vertical centring as paint().
std::optional<Rect> EditableLine::caretRect(const RenderElement& self) const {
    const LineCache* cache = cachedLine(self);
    if (!cache || !cache->layout) return std::nullopt;
    const double height = cache->layout->size().height;
    const double x = cache->layout->caretX(controller->selection().extent) - cache->scroll;
    return Rect{x, (self.size().height - height) / 2, look.caretWidth, height};
}

std::optional<SemanticsProperties> EditableLine::semantics(const RenderElement& /*self*/) const {
    const TextEditingValue& value = controller->value();
    namespace tb = text_boundaries;
    // The controller counts bytes while semantics counts code points: in "é1" a caret after the
    // "é" is at byte 2 but code point 1.
    SemanticsTextValue text{value.text, tb::codePointsBefore(value.text, value.selection.base),
                            tb::codePointsBefore(value.text, value.selection.extent)};
    // The actions reach the controller, which outlives this widget.
    std::weak_ptr<TextEditingController> weak = controller;
    return SemanticsProperties(SemanticsRole::textField, label.empty() ? hint : label)
        .editing(
            std::move(text),
            [weak](const std::string& newText) {
                if (auto c = weak.lock()) c->setText(newText);
            },
            [weak](std::size_t start, std::size_t end) {
                // Offsets are converted against the text at the time of the call, which may have
                // changed since these properties were built.
                auto c = weak.lock();
                if (!c) return;
                c->setSelection(
                    {tb::byteOffsetOfCodePoint(c->text(), start), tb::byteOffsetOfCodePoint(c->text(), end)});
            });
}

double EditableLine::scrollOf(const RenderElement& self) {
    const LineCache* cache = cachedLine(self);
    return cache ? cache->scroll : 0;
}

}  // namespace veltrin
