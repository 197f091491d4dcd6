#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <string>

#include "engine/linux/glib_ptr.h"
#include "engine/widgets/semantics.h"
#include "widgets/semantics_mirror.h"

namespace veltrin {

class View;

// Tells assistive technology what changed in an editable text: the text (as the span removed
// and the span inserted) and the caret.
void notifyTextChanges(AtkObject* object, const SemanticsTextValue& before, const SemanticsTextValue& now);

// Widgets whose accessible objects carry the engine's semantics: the drawing area of the base
// layer (its children are the semantics tree's nodes) and the layer of native children (which
// lists none: each native child is reached through its platform-view node instead, so reading
// order follows the engine's tree).
GtkWidget* newSemanticsDrawingArea();
GtkWidget* newPlatformViewLayer();

// The engine's semantics tree as ATK objects below the drawing area's accessible: roles,
// names, states, actions and screen bounds, updated as the tree changes.
class AtkSemantics {
public:
    // nativeChild gives the native widget shown for a platform view id (or null).
    AtkSemantics(GtkWidget* drawingArea, std::function<GtkWidget*(int)> nativeChild);
    ~AtkSemantics();
    AtkSemantics(const AtkSemantics&) = delete;
    AtkSemantics& operator=(const AtkSemantics&) = delete;

    void setView(View* view) { mirror_.setView(view); }
    void update(const SemanticsNode& root);
    // Announces a short text through a transient notification object.
    void announce(const std::string& text);

    // For the accessible objects.
    static AtkSemantics* of(GtkWidget* drawingArea);
    const SemanticsNode& root() const { return mirror_.root(); }
    const SemanticsNode* node(int id) const { return mirror_.node(id); }
    int parentOf(int id) const { return mirror_.parentOf(id); }
    int indexInParent(int id) const { return mirror_.indexInParent(id); }
    AtkObject* objectFor(int id);  // new reference; the drawing area's accessible for id 0
    GtkWidget* nativeChild(int platformViewId) const { return nativeChild_ ? nativeChild_(platformViewId) : nullptr; }
    GtkWidget* drawingArea() const { return area_; }
    bool perform(int id, SemanticsAction action) { return mirror_.perform(id, action); }
    // An editable text's node: a new text, a selection (in characters).
    bool setText(int id, const std::string& text) { return mirror_.setValue(id, text); }
    bool setSelection(int id, std::size_t base, std::size_t extent) { return mirror_.setSelection(id, base, extent); }

private:
    GtkWidget* area_;
    std::function<GtkWidget*(int)> nativeChild_;
    SemanticsMirror mirror_;
    // The objects clients have been handed, by node id (not the view's own, id 0).
    std::map<int, GObjectPtr<AtkObject>> objects_;
};

}  // namespace veltrin
