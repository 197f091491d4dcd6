// An editable text's node to assistive technology: AtkText (its text, caret and selection, in
// characters) and AtkEditableText (setting, inserting and deleting text). Changes go through
// the view to the field's controller; the node shows them after the next frame.
#include <string>

#include "engine/widgets/semantics.h"
#include "linux/atk_node.h"
#include "linux/atk_semantics.h"

namespace veltrin {

struct TextNodeAccessible {
    NodeAccessible parent;
};
struct TextNodeAccessibleClass {
    NodeAccessibleClass parent;
};

static void textInit(AtkTextIface* iface);
static void editableTextInit(AtkEditableTextIface* iface);

// Deriving from the node type brings its name, role, state, bounds and action callbacks along;
// this type adds just the two text interfaces.
G_DEFINE_TYPE_WITH_CODE(TextNodeAccessible, text_node_accessible, node_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, textInit)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_EDITABLE_TEXT, editableTextInit))

namespace {

// The cast is unchecked. It holds because NodeAccessible is the first member of the instance and
// GObject interface pointers point at the instance itself.
NodeAccessible* self(gpointer object) { return reinterpret_cast<NodeAccessible*>(object); }

// Points into the mirror's node rather than at a copy, so fetch it anew for each call. Null means
// the node is gone, and the readers then answer with empty text, 0 or null.
const SemanticsTextValue* valueOf(gpointer object) {
    NodeAccessible* node = self(object);
    const SemanticsNode* n = node->owner ? node->owner->node(node->id) : nullptr;
    return n ? &n->textValue : nullptr;
}

gint length(const std::string& text) { return static_cast<gint>(g_utf8_strlen(text.c_str(), -1)); }

gunichar getCharAt(const std::string& text, gint offset) {
    return g_utf8_get_char(g_utf8_offset_to_pointer(text.c_str(), offset));
}

// The characters [start, end) of a text; end -1 is its end.
std::string slice(const std::string& text, gint start, gint end) {
    // Offsets count characters while the string holds bytes, so both ends are converted before
    // cutting. For "café", start 3 and end -1 become 3 and 4, which gives "é", two bytes. End is
    // settled before start is clamped to it, so a start past the end yields an empty string.
    const gint count = length(text);
    if (end < 0 || end > count) end = count;
    start = CLAMP(start, 0, end);
    const char* from = g_utf8_offset_to_pointer(text.c_str(), start);
    const char* to = g_utf8_offset_to_pointer(text.c_str(), end);
    return std::string(from, to);
}

gchar* getText(AtkText* text, gint start, gint end) {
    const auto* value = valueOf(text);
    return g_strdup(value ? slice(value->text, start, end).c_str() : "");
}

gint getCharacterCount(AtkText* text) {
    const auto* value = valueOf(text);
    return value ? length(value->text) : 0;
}

gint getCaretOffset(AtkText* text) {
    const auto* value = valueOf(text);
    return value ? static_cast<gint>(value->selectionExtent) : 0;
}

gunichar getCharacterAtOffset(AtkText* text, gint offset) {
    const auto* value = valueOf(text);
    if (!value || offset < 0 || offset >= length(value->text)) return 0;
    return g_utf8_get_char(g_utf8_offset_to_pointer(value->text.c_str(), offset));
}

// One line: a character is itself, every larger unit is the whole text.
gchar* getStringAtOffset(AtkText* text, gint offset, AtkTextGranularity granularity, gint* start, gint* end) {
    const auto* value = valueOf(text);
    *start = *end = 0;
    if (!value) return g_strdup("");
    // At the end of the text a character request gives an empty range: with count 5, offset 5
    // becomes 5 to 5. For larger units the offset is ignored.
    const gint count = length(value->text);
    if (granularity == ATK_TEXT_GRANULARITY_CHAR) {
        *start = CLAMP(offset, 0, count);
        *end = MIN(*start + 1, count);
    } else {
        *end = count;
    }
    return g_strdup(slice(value->text, *start, *end).c_str());
}

gint getNSelections(AtkText* text) {
    const auto* value = valueOf(text);
    return value && value->selectionBase != value->selectionExtent ? 1 : 0;
}

gchar* getSelection(AtkText* text, gint index, gint* start, gint* end) {
    const auto* value = valueOf(text);
    *start = *end = 0;
    // Base and extent keep the direction of the selection, while ATK wants the smaller offset
    // first: base 7 and extent 3 are reported as 3 to 7.
    if (!value || index != 0 || value->selectionBase == value->selectionExtent) return nullptr;
    *start = static_cast<gint>(MIN(value->selectionBase, value->selectionExtent));
    *end = static_cast<gint>(MAX(value->selectionBase, value->selectionExtent));
    return g_strdup(slice(value->text, *start, *end).c_str());
}

gboolean select(gpointer object, gint base, gint extent) {
    NodeAccessible* node = self(object);
    // Negative offsets are refused before the casts below, where -1 would turn into a huge
    // std::size_t.
    if (!node->owner || base < 0 || extent < 0) return FALSE;
    return node->owner->setSelection(node->id, static_cast<std::size_t>(base), static_cast<std::size_t>(extent))
               ? TRUE
               : FALSE;
}

gboolean setSelection(AtkText* text, gint index, gint start, gint end) {
    return index == 0 ? select(text, start, end) : FALSE;
}
gboolean addSelection(AtkText* text, gint start, gint end) { return select(text, start, end); }
gboolean removeSelection(AtkText* text, gint index) {
    // Removing the selection collapses it onto the caret: with base 2 and extent 6, both are
    // requested at 6.
    return index == 0 ? select(text, getCaretOffset(text), getCaretOffset(text)) : FALSE;
}
gboolean setCaretOffset(AtkText* text, gint offset) { return select(text, offset, offset); }

void setTextContents(AtkEditableText* text, const gchar* contents) {
    NodeAccessible* node = self(text);
    if (node->owner) node->owner->setText(node->id, contents ? contents : "");
}

void insertText(AtkEditableText* text, const gchar* string, gint length, gint* position) {
    const auto* value = valueOf(text);
    if (!value || !string || !position) return;
    const std::string inserted =
        length < 0 ? std::string(string) : std::string(string, static_cast<std::size_t>(length));
    // For "ac" with position 1 and "b" inserted this builds "abc", and position moves on to 2. The
    // position advances in characters although length counts bytes, and the parameter hides the
    // length() helper, hence the direct g_utf8_strlen call.
    const std::string now = slice(value->text, 0, *position) + inserted + slice(value->text, *position, -1);
    *position += static_cast<gint>(g_utf8_strlen(inserted.c_str(), -1));
    setTextContents(text, now.c_str());
}

void deleteText(AtkEditableText* text, gint start, gint end) {
    const auto* value = valueOf(text);
    if (!value) return;
    // What lies before and after the range is joined and set as a whole new text: "abcdef" with 2
    // to 4 deleted becomes "abef".
    const std::string now = slice(value->text, 0, start) + slice(value->text, end, -1);
    setTextContents(text, now.c_str());
}

}  // namespace

static void textInit(AtkTextIface* iface) {
    iface->get_text = getText;
    iface->get_character_count = getCharacterCount;
    iface->get_caret_offset = getCaretOffset;
    iface->get_character_at_offset = getCharacterAtOffset;
    iface->get_string_at_offset = getStringAtOffset;
    iface->get_n_selections = getNSelections;
    iface->get_selection = getSelection;
    iface->set_selection = setSelection;
    iface->add_selection = addSelection;
    iface->remove_selection = removeSelection;
    iface->set_caret_offset = setCaretOffset;
}

static void editableTextInit(AtkEditableTextIface* iface) {
    iface->set_text_contents = setTextContents;
    iface->insert_text = insertText;
    iface->delete_text = deleteText;
}

static void text_node_accessible_class_init(TextNodeAccessibleClass*) {}
static void text_node_accessible_init(TextNodeAccessible*) {}

void notifyTextChanges(AtkObject* object, const SemanticsTextValue& before, const SemanticsTextValue& now) {
    if (before.text != now.text) {
        // The changed middle: what the two texts do not share at their start and end.
        const gint oldLength = length(before.text), newLength = length(now.text);
        // From "hello" to "help" the prefix is 3 and the suffix 0, so 2 characters are reported
        // deleted at 3 and 1 inserted at 3.
        gint prefix = 0;
        while (prefix < oldLength && prefix < newLength &&
               getCharAt(before.text, prefix) == getCharAt(now.text, prefix))
            ++prefix;
        gint suffix = 0;
        // The suffix may not reach into the prefix. From "aa" to "aaa" the prefix is already 2, so
        // the suffix stays 0 and one insertion at 2 is reported; without the limit the same
        // characters would count twice and the lengths could go negative.
        while (suffix < oldLength - prefix && suffix < newLength - prefix &&
               getCharAt(before.text, oldLength - 1 - suffix) == getCharAt(now.text, newLength - 1 - suffix))
            ++suffix;
        // The deletion is signalled before the insertion, both at offset prefix, so a client that
        // applies them in order gets from the old text to the new one.
        if (oldLength - prefix - suffix > 0)
            g_signal_emit_by_name(object, "text-changed::delete", prefix, oldLength - prefix - suffix);
        if (newLength - prefix - suffix > 0)
            g_signal_emit_by_name(object, "text-changed::insert", prefix, newLength - prefix - suffix);
    }
    if (before.selectionExtent != now.selectionExtent)
        g_signal_emit_by_name(object, "text-caret-moved", static_cast<gint>(now.selectionExtent));
    if (before.selectionBase != now.selectionBase || before.selectionExtent != now.selectionExtent)
        g_signal_emit_by_name(object, "text-selection-changed");
}

}  // namespace veltrin
