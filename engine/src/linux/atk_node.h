#pragma once

#include <gtk/gtk.h>

namespace veltrin {

class AtkSemantics;

// The accessible object of one semantics node; an editable text's node is of a subtype that
// also implements the text interfaces.
struct NodeAccessible {
    AtkObject parent;
    AtkSemantics* owner;  // null once the node is gone (the object is then defunct)
    int id;
};
struct NodeAccessibleClass {
    AtkObjectClass parent;
};

GType node_accessible_get_type();
GType text_node_accessible_get_type();

}  // namespace veltrin
