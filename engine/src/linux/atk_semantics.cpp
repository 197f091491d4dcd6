/*
 * Presents the engine's semantics tree to assistive technology through ATK. The drawing area's own
 * accessible stands for the root, id 0; nodes below it get small GObjects that hold an owner
 * pointer and an id, and answers are looked up in the owner's mirror, so an object whose owner is
 * null or whose node has left the tree answers as defunct. Objects are made on demand by objectFor
 * and kept in one map, which update reads to decide what to signal. Native children sit in a
 * separate layer that reports no children and appear under their platform-view nodes instead.
 */
#include "linux/atk_semantics.h"

#include <gtk/gtk-a11y.h>

#include <algorithm>
#include <vector>

#include "engine/widgets/view.h"
#include "linux/atk_node.h"

namespace veltrin {

namespace {
// Names the slot on the drawing area's GObject that holds the AtkSemantics pointer; the
// constructor, the destructor and of() must use the same key.
constexpr const char* kSemanticsKey = "veltrin-atk-semantics";
}  // namespace

// ---- One node ----------------------------------------------------------------------------

static void nodeComponentInit(AtkComponentIface* iface);
static void nodeActionInit(AtkActionIface* iface);

// The macro generates node_accessible_get_type and hooks in node_accessible_init and
// node_accessible_class_init, so those names must keep this prefix. The editable text type derives
// from this one and inherits both interfaces.
G_DEFINE_TYPE_WITH_CODE(NodeAccessible, node_accessible, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, nodeComponentInit)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, nodeActionInit))

#define NODE_ACCESSIBLE(o) (G_TYPE_CHECK_INSTANCE_CAST((o), node_accessible_get_type(), NodeAccessible))

namespace {

// Null covers two cases: the owner has let go of the object, or the mirror has no node with this
// id. A non-null result proves that owner is set, which is why callers test the node before they
// use owner.
const SemanticsNode* nodeOf(gpointer object) {
    auto* self = NODE_ACCESSIBLE(object);
    return self->owner ? self->owner->node(self->id) : nullptr;
}

AtkRole atkRole(const SemanticsNode& node) {
    switch (node.role) {
        case SemanticsRole::button:
            return ATK_ROLE_PUSH_BUTTON;
        case SemanticsRole::image:
            return ATK_ROLE_IMAGE;
        case SemanticsRole::text:
            return node.heading ? ATK_ROLE_HEADING : ATK_ROLE_LABEL;
        case SemanticsRole::progress:
            return ATK_ROLE_PROGRESS_BAR;
        case SemanticsRole::status:
            return ATK_ROLE_NOTIFICATION;
        case SemanticsRole::textField:
            return ATK_ROLE_ENTRY;
        case SemanticsRole::platformView:
        case SemanticsRole::group:
            return ATK_ROLE_PANEL;
    }
    return ATK_ROLE_UNKNOWN;
}

// The children a node shows: its own nodes, then (for a platform view) the native child's
// accessible.
int childCount(AtkSemantics& owner, const SemanticsNode& node) {
    // A platform view with two nodes of its own and a live native widget counts 3, the widget at
    // index 2; without the widget it counts 2. childAt must follow the same rule, or clients would
    // ask for an index that yields null.
    int n = static_cast<int>(node.children.size());
    if (node.role == SemanticsRole::platformView && owner.nativeChild(node.platformViewId)) ++n;
    return n;
}

// Returns a new reference, as ATK's ref_child expects: objectFor adds one itself, the native
// accessible gets one explicitly.
AtkObject* childAt(AtkSemantics& owner, const SemanticsNode& node, int index) {
    if (index < 0) return nullptr;
    if (index < static_cast<int>(node.children.size())) return owner.objectFor(node.children[index].id);
    if (index == static_cast<int>(node.children.size()) && node.role == SemanticsRole::platformView)
        if (GtkWidget* native = owner.nativeChild(node.platformViewId))
            return ATK_OBJECT(g_object_ref(gtk_widget_get_accessible(native)));
    return nullptr;
}

const gchar* nodeGetName(AtkObject* object) {
    const auto* node = nodeOf(object);
    return node ? node->name.c_str() : nullptr;
}

AtkRole nodeGetRole(AtkObject* object) {
    const auto* node = nodeOf(object);
    return node ? atkRole(*node) : ATK_ROLE_INVALID;
}

gint nodeGetNChildren(AtkObject* object) {
    const auto* node = nodeOf(object);
    return node ? childCount(*NODE_ACCESSIBLE(object)->owner, *node) : 0;
}

AtkObject* nodeRefChild(AtkObject* object, gint index) {
    const auto* node = nodeOf(object);
    return node ? childAt(*NODE_ACCESSIBLE(object)->owner, *node, index) : nullptr;
}

AtkObject* nodeGetParent(AtkObject* object) {
    auto* self = NODE_ACCESSIBLE(object);
    if (!self->owner || !nodeOf(object)) return nullptr;
    AtkObject* parent = self->owner->objectFor(self->owner->parentOf(self->id));
    // The owner keeps its objects; this call does not hand out a reference.
    g_object_unref(parent);
    return parent;
}

gint nodeGetIndexInParent(AtkObject* object) {
    auto* self = NODE_ACCESSIBLE(object);
    return self->owner ? self->owner->indexInParent(self->id) : -1;
}

AtkStateSet* nodeRefStateSet(AtkObject* object) {
    // The caller owns the returned set. A defunct object carries that one state and nothing else,
    // since there is no node left to describe.
    AtkStateSet* set = atk_state_set_new();
    const auto* node = nodeOf(object);
    if (!node) {
        atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
        return set;
    }
    atk_state_set_add_state(set, ATK_STATE_VISIBLE);
    GtkWidget* area = NODE_ACCESSIBLE(object)->owner->drawingArea();
    if (gtk_widget_get_mapped(area)) atk_state_set_add_state(set, ATK_STATE_SHOWING);
    if (!node->disabled) {
        atk_state_set_add_state(set, ATK_STATE_ENABLED);
        atk_state_set_add_state(set, ATK_STATE_SENSITIVE);
    }
    if (node->focusable) atk_state_set_add_state(set, ATK_STATE_FOCUSABLE);
    // A focused node counts only while the area holds GTK's focus, so it is not reported as
    // focused when another widget has it. update applies the same test before it sends focus
    // signals.
    if (node->focused && gtk_widget_has_focus(area)) atk_state_set_add_state(set, ATK_STATE_FOCUSED);
    if (node->role == SemanticsRole::textField) {
        atk_state_set_add_state(set, ATK_STATE_SINGLE_LINE);
        if (!node->disabled && node->hasAction(SemanticsAction::setValue))
            atk_state_set_add_state(set, ATK_STATE_EDITABLE);
    }
    if (node->busy) {
        atk_state_set_add_state(set, ATK_STATE_BUSY);
        atk_state_set_add_state(set, ATK_STATE_INDETERMINATE);
    }
    return set;
}

AtkAttributeSet* addAttribute(AtkAttributeSet* set, const char* name, const char* value) {
    // ATK releases a set with g_free on names, values and entries, so these are allocated with
    // GLib.
    auto* attribute = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
    attribute->name = g_strdup(name);
    attribute->value = g_strdup(value);
    return g_slist_append(set, attribute);
}

AtkAttributeSet* nodeGetAttributes(AtkObject* object) {
    AtkAttributeSet* set = nullptr;
    const auto* node = nodeOf(object);
    if (!node) return set;
    if (node->heading) set = addAttribute(set, "level", "1");
    if (node->role == SemanticsRole::status) {
        // A live region: its text is read out when it appears or changes, without taking focus.
        set = addAttribute(set, "live", "polite");
        set = addAttribute(set, "container-live", "polite");
        set = addAttribute(set, "atomic", "true");
    }
    return set;
}

// ---- Screen bounds -----------------------------------------------------------------------

void nodeGetExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType type) {
    *x = *y = *width = *height = -1;
    const auto* node = nodeOf(component);
    if (!node) return;
    GtkWidget* area = NODE_ACCESSIBLE(component)->owner->drawingArea();
    GdkWindow* window = gtk_widget_get_window(area);
    if (!window) return;
    // The drawing area has a window of its own at its allocation: node bounds are relative to it.
    gint originX = 0, originY = 0;
    if (type == ATK_XY_SCREEN) {
        gdk_window_get_origin(window, &originX, &originY);
    } else if (type == ATK_XY_WINDOW) {
        // Both origins are in screen coordinates, so their difference is the area's place in its
        // toplevel: an area at 140 in a toplevel at 100 gives originX 40, and a node at x 10 is
        // reported at 50.
        GdkWindow* top = gdk_window_get_toplevel(window);
        gint ax = 0, ay = 0, tx = 0, ty = 0;
        gdk_window_get_origin(window, &ax, &ay);
        gdk_window_get_origin(top, &tx, &ty);
        originX = ax - tx;
        originY = ay - ty;
    }
    *x = originX + static_cast<gint>(node->rect.x);
    *y = originY + static_cast<gint>(node->rect.y);
    *width = static_cast<gint>(node->rect.width);
    *height = static_cast<gint>(node->rect.height);
}

gboolean nodeGrabFocus(AtkComponent* component) {
    auto* self = NODE_ACCESSIBLE(component);
    if (!self->owner) return FALSE;
    // The widget has to take GTK's focus as well: the FOCUSED state depends on it, so moving just
    // the engine's focus would not show to clients.
    gtk_widget_grab_focus(self->owner->drawingArea());
    return self->owner->perform(self->id, SemanticsAction::focus) ? TRUE : FALSE;
}

// ---- Actions -----------------------------------------------------------------------------

gint nodeGetNActions(AtkAction* action) {
    const auto* node = nodeOf(action);
    // A node has either one action, at index 0, or none. The name, description and do_action
    // callbacks ask this method, so they agree on when the press exists.
    return node && node->hasAction(SemanticsAction::press) ? 1 : 0;
}

const gchar* nodeActionName(AtkAction* action, gint index) {
    return index == 0 && nodeGetNActions(action) > 0 ? "click" : nullptr;
}

const gchar* nodeActionDescription(AtkAction* action, gint index) {
    return index == 0 && nodeGetNActions(action) > 0 ? "Presses the button" : nullptr;
}

gboolean runPress(gpointer data) {
    auto* self = NODE_ACCESSIBLE(data);
    // The owner may have let go of the object between the request and this idle run; the press is
    // then dropped. G_SOURCE_REMOVE ends the source after one run.
    if (self->owner) self->owner->perform(self->id, SemanticsAction::press);
    return G_SOURCE_REMOVE;
}

gboolean nodeDoAction(AtkAction* action, gint index) {
    if (index != 0 || nodeGetNActions(action) == 0) return FALSE;
    // Assistive technology waits for this call's answer; the press itself (which may do
    // anything, even remove the button) runs from the main loop right after.
    g_idle_add_full(G_PRIORITY_DEFAULT, runPress, g_object_ref(action), g_object_unref);
    return TRUE;
}

}  // namespace

static void nodeComponentInit(AtkComponentIface* iface) {
    iface->get_extents = nodeGetExtents;
    iface->grab_focus = nodeGrabFocus;
}

static void nodeActionInit(AtkActionIface* iface) {
    iface->do_action = nodeDoAction;
    iface->get_n_actions = nodeGetNActions;
    iface->get_name = nodeActionName;
    iface->get_description = nodeActionDescription;
}

static void node_accessible_class_init(NodeAccessibleClass* klass) {
    auto* atk = ATK_OBJECT_CLASS(klass);
    atk->get_name = nodeGetName;
    atk->get_role = nodeGetRole;
    atk->get_n_children = nodeGetNChildren;
    atk->ref_child = nodeRefChild;
    atk->get_parent = nodeGetParent;
    atk->get_index_in_parent = nodeGetIndexInParent;
    atk->ref_state_set = nodeRefStateSet;
    atk->get_attributes = nodeGetAttributes;
}

// objectFor fills both fields right after creation; until then the null owner makes the object
// answer as defunct.
static void node_accessible_init(NodeAccessible* self) {
    self->owner = nullptr;
    self->id = 0;
}

// ---- The drawing area and its accessible -------------------------------------------------

struct ViewAccessible {
    GtkWidgetAccessible parent;
};
struct ViewAccessibleClass {
    GtkWidgetAccessibleClass parent;
};
G_DEFINE_TYPE(ViewAccessible, view_accessible, GTK_TYPE_WIDGET_ACCESSIBLE)

namespace {
// Null when GTK has already detached the accessible from its widget, or when no AtkSemantics is
// attached to the area at the moment. The callbacks below then report no children.
AtkSemantics* ownerOfAccessible(AtkObject* object) {
    GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(object));
    return widget ? AtkSemantics::of(widget) : nullptr;
}

gint viewGetNChildren(AtkObject* object) {
    auto* owner = ownerOfAccessible(object);
    return owner ? childCount(*owner, owner->root()) : 0;
}

AtkObject* viewRefChild(AtkObject* object, gint index) {
    auto* owner = ownerOfAccessible(object);
    return owner ? childAt(*owner, owner->root(), index) : nullptr;
}

void viewInitialize(AtkObject* object, gpointer data) {
    // The parent's initialize runs first because it ties the accessible to its widget; the role is
    // set afterwards so that it overrides what GTK chose.
    ATK_OBJECT_CLASS(view_accessible_parent_class)->initialize(object, data);
    // A container for the engine's own controls, not a picture.
    object->role = ATK_ROLE_PANEL;
}
}  // namespace

static void view_accessible_class_init(ViewAccessibleClass* klass) {
    auto* atk = ATK_OBJECT_CLASS(klass);
    atk->get_n_children = viewGetNChildren;
    atk->ref_child = viewRefChild;
    atk->initialize = viewInitialize;
}
static void view_accessible_init(ViewAccessible*) {}

struct SemanticsArea {
    GtkDrawingArea parent;
};
struct SemanticsAreaClass {
    GtkDrawingAreaClass parent;
};
G_DEFINE_TYPE(SemanticsArea, semantics_area, GTK_TYPE_DRAWING_AREA)
static void semantics_area_class_init(SemanticsAreaClass* klass) {
    // GTK creates an accessible of this type when gtk_widget_get_accessible is first called for
    // the widget, which is also how objectFor gets the object for id 0.
    gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(klass), view_accessible_get_type());
}
static void semantics_area_init(SemanticsArea*) {}

// ---- The layer of native children -------------------------------------------------------

struct LayerAccessible {
    GtkContainerAccessible parent;
};
struct LayerAccessibleClass {
    GtkContainerAccessibleClass parent;
};
G_DEFINE_TYPE(LayerAccessible, layer_accessible, GTK_TYPE_CONTAINER_ACCESSIBLE)

namespace {
gint layerGetNChildren(AtkObject*) { return 0; }
AtkObject* layerRefChild(AtkObject*, gint) { return nullptr; }
// Takes the place of GTK's handlers, which would announce an added or removed native child as a
// child of this layer. Returning 1 without a signal keeps those announcements out, in line with
// the zero child count above.
gint layerChildChanged(GtkContainer*, GtkWidget*, gpointer) { return 1; }
}  // namespace

static void layer_accessible_class_init(LayerAccessibleClass* klass) {
    auto* atk = ATK_OBJECT_CLASS(klass);
    atk->get_n_children = layerGetNChildren;
    atk->ref_child = layerRefChild;
    auto* container = reinterpret_cast<GtkContainerAccessibleClass*>(klass);
    container->add_gtk = layerChildChanged;
    container->remove_gtk = layerChildChanged;
}
static void layer_accessible_init(LayerAccessible*) {}

struct PlatformLayer {
    GtkFixed parent;
};
struct PlatformLayerClass {
    GtkFixedClass parent;
};
G_DEFINE_TYPE(PlatformLayer, platform_layer, GTK_TYPE_FIXED)
static void platform_layer_class_init(PlatformLayerClass* klass) {
    gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(klass), layer_accessible_get_type());
}
static void platform_layer_init(PlatformLayer*) {}

GtkWidget* newSemanticsDrawingArea() { return GTK_WIDGET(g_object_new(semantics_area_get_type(), nullptr)); }
GtkWidget* newPlatformViewLayer() { return GTK_WIDGET(g_object_new(platform_layer_get_type(), nullptr)); }

// ---- The owner ---------------------------------------------------------------------------

AtkSemantics::AtkSemantics(GtkWidget* drawingArea, std::function<GtkWidget*(int)> nativeChild)
    : area_(drawingArea), nativeChild_(std::move(nativeChild)) {
    // The pointer is stored without a destroy notify, so the widget does not own this object. The
    // widget must outlive it, because the destructor writes to the widget again. A second
    // AtkSemantics on the same area would replace the first one's entry.
    g_object_set_data(G_OBJECT(area_), kSemanticsKey, this);
}

AtkSemantics::~AtkSemantics() {
    g_object_set_data(G_OBJECT(area_), kSemanticsKey, nullptr);
    // Clients may hold references that outlast this map. Clearing owner turns those objects
    // defunct, so later calls on them do not reach freed memory.
    for (auto& [id, object] : objects_) NODE_ACCESSIBLE(object.get())->owner = nullptr;
}

AtkSemantics* AtkSemantics::of(GtkWidget* drawingArea) {
    return static_cast<AtkSemantics*>(g_object_get_data(G_OBJECT(drawingArea), kSemanticsKey));
}

AtkObject* AtkSemantics::objectFor(int id) {
    if (id == 0) return ATK_OBJECT(g_object_ref(gtk_widget_get_accessible(area_)));
    auto it = objects_.find(id);
    if (it == objects_.end()) {
        // The role is read once, at creation: a text field gets the subtype with the text
        // interfaces, and a GObject's type stays as it was made. An id missing from the tree gets
        // the plain type.
        const SemanticsNode* n = node(id);
        const GType type =
            n && n->role == SemanticsRole::textField ? text_node_accessible_get_type() : node_accessible_get_type();
        auto* object = static_cast<NodeAccessible*>(g_object_new(type, nullptr));
        object->owner = this;
        object->id = id;
        atk_object_initialize(ATK_OBJECT(object), nullptr);
        // The map adopts the reference from g_object_new, and the return below adds another for
        // the caller. Repeated calls for one id yield the same object while it stays in the map.
        it = objects_.emplace(id, GObjectPtr<AtkObject>::adopt(ATK_OBJECT(object))).first;
    }
    return ATK_OBJECT(g_object_ref(it->second.get()));
}

void AtkSemantics::update(const SemanticsNode& root) {
    // Only what clients hold objects for is announced; the rest they learn when they ask.
    std::map<int, bool> known{{0, true}};
    // Taken before the mirror changes and before objectOf can create objects, so an object born
    // during this update is not in known. Apart from the focus case near the end, it gets no
    // change signals for a state the client has never read.
    for (const auto& entry : objects_) known[entry.first] = true;
    const SemanticsChanges changes = mirror_.update(root);

    // Objects of nodes that are gone become defunct (after their parents said so).
    std::map<int, GObjectPtr<AtkObject>> gone;
    for (int id : changes.gone)
        if (auto it = objects_.find(id); it != objects_.end()) {
            // Moving the object out of objects_ keeps it alive for the signals below and keeps
            // objectFor from handing it out again.
            gone.emplace(id, std::move(it->second));
            objects_.erase(it);
        }
    // The wrapper releases the new reference once the statement using it ends; a bare objectFor
    // would leak one per signal.
    auto objectOf = [this](int id) { return GObjectPtr<AtkObject>::adopt(objectFor(id)); };
    for (const auto& removed : changes.removed) {
        if (!known.count(removed.parent)) continue;
        auto old = gone.find(removed.child);
        g_signal_emit_by_name(objectOf(removed.parent).get(), "children-changed::remove",
                              static_cast<guint>(removed.index), old != gone.end() ? old->second.get() : nullptr);
    }
    for (const auto& added : changes.added) {
        if (!known.count(added.parent)) continue;
        g_signal_emit_by_name(objectOf(added.parent).get(), "children-changed::add", static_cast<guint>(added.index),
                              objectOf(added.child).get());
    }
    auto each = [&](const std::vector<int>& ids, auto&& tell) {
        for (int id : ids)
            if (known.count(id))
                if (const SemanticsNode* now = node(id)) tell(objectOf(id).get(), *now);
    };
    each(changes.renamed,
         [](AtkObject* object, const SemanticsNode&) { g_object_notify(G_OBJECT(object), "accessible-name"); });
    each(changes.enabledChanged, [](AtkObject* object, const SemanticsNode& now) {
        atk_object_notify_state_change(object, ATK_STATE_ENABLED, !now.disabled);
        atk_object_notify_state_change(object, ATK_STATE_SENSITIVE, !now.disabled);
    });
    each(changes.busyChanged, [](AtkObject* object, const SemanticsNode& now) {
        atk_object_notify_state_change(object, ATK_STATE_BUSY, now.busy);
    });
    for (const auto& change : changes.textChanged)
        if (known.count(change.id))
            if (const SemanticsNode* now = node(change.id))
                notifyTextChanges(objectOf(change.id).get(), change.before, now->textValue);
    const bool areaFocused = gtk_widget_has_focus(area_);
    if (areaFocused)
        each(changes.focusChanged, [](AtkObject* object, const SemanticsNode& now) {
            atk_object_notify_state_change(object, ATK_STATE_FOCUSED, now.focused);
        });
    each(changes.moved, [](AtkObject* object, const SemanticsNode& now) {
        AtkRectangle r{static_cast<gint>(now.rect.x), static_cast<gint>(now.rect.y), static_cast<gint>(now.rect.width),
                       static_cast<gint>(now.rect.height)};
        g_signal_emit_by_name(object, "bounds-changed", &r);
    });
    // A node that takes the focus without having been seen before still has to be told about.
    if (changes.focusMovedTo && areaFocused && !known.count(*changes.focusMovedTo))
        atk_object_notify_state_change(objectOf(*changes.focusMovedTo).get(), ATK_STATE_FOCUSED, TRUE);
    for (auto& [id, object] : gone) {
        // The owner goes before the signal, so a client that queries the object from its handler
        // already finds it defunct. The references in gone are dropped when update returns.
        NODE_ACCESSIBLE(object.get())->owner = nullptr;
        atk_object_notify_state_change(object.get(), ATK_STATE_DEFUNCT, TRUE);
    }
}

void AtkSemantics::announce(const std::string& text) {
    // The status node showing the text is already in the tree; it shows itself to assistive
    // technology, which reads a notification that becomes showing.
    const SemanticsNode* status = mirror_.statusShowing(text);
    // Without a match nothing is announced, so update has to have brought the status node into the
    // mirror first.
    if (!status) return;
    GObjectPtr<AtkObject> object = GObjectPtr<AtkObject>::adopt(objectFor(status->id));
    atk_object_notify_state_change(object.get(), ATK_STATE_SHOWING, TRUE);
    g_signal_emit_by_name(object.get(), "visible-data-changed");
}

}  // namespace veltrin
