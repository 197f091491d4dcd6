/* A desktop's notification service for the end-to-end tests, on the session bus the test
   starts: each notification is appended to the file given as the first argument, as
   "<application>|<summary>|<body>", one line each. */
#include <gio/gio.h>
#include <stdio.h>
#include <stdlib.h>

/* GDBus checks each incoming call against this XML before onCall runs, so the argument types here
   and the format strings in onCall must change together. */
static const char* kInterface =
    "<node><interface name='org.freedesktop.Notifications'>"
    "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
    "<method name='GetServerInformation'><arg type='s' direction='out'/><arg type='s' direction='out'/>"
    "<arg type='s' direction='out'/><arg type='s' direction='out'/></method>"
    "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='as' direction='in'/><arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
    "<arg type='u' direction='out'/></method>"
    "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
    "</interface></node>";

static const char* logPath;
/* Incremented before use, so the first notification gets id 1; the protocol keeps 0 as an invalid
   id. */
static guint32 lastId;

static void onCall(GDBusConnection* connection, const char* sender, const char* path, const char* interface,
                   const char* method, GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    (void)connection, (void)sender, (void)path, (void)interface, (void)data;
    if (g_strcmp0(method, "GetCapabilities") == 0) {
        const char* capabilities[] = {"body", NULL};
        /* The "^as" format reads a C string array up to its NULL, so the terminator has to stay. */
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", capabilities));
    } else if (g_strcmp0(method, "GetServerInformation") == 0) {
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "fake", "tests", "1", "1.2"));
    } else if (g_strcmp0(method, "Notify") == 0) {
        const char *application, *icon, *summary, *body;
        guint32 replaces;
        /* The "&" formats borrow the strings from `parameters`, so nothing is freed here; the
           NULLs skip the actions, hints and timeout. */
        g_variant_get(parameters, "(&su&s&s&s@as@a{sv}i)", &application, &replaces, &icon, &summary, &body, NULL, NULL,
                      NULL);
        /* Opened and closed for each call, so the line is in the file before the sender gets its
           reply. If the file can't be opened, the sender still gets an id. */
        FILE* log = fopen(logPath, "a");
        if (log) {
            fprintf(log, "%s|%s|%s\n", application, summary, body);
            fclose(log);
        }
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", ++lastId));
    } else {
        /* Of the declared methods only CloseNotification gets here; its reply is empty. */
        g_dbus_method_invocation_return_value(invocation, NULL);
    }
}

/* Runs once the bus is connected but before the name is requested, so the object already answers
   when clients see the name. */
static void onBus(GDBusConnection* connection, const char* name, gpointer data) {
    (void)name;
    static const GDBusInterfaceVTable table = {onCall, NULL, NULL, {0}};
    GDBusNodeInfo* node = data;
    g_dbus_connection_register_object(connection, "/org/freedesktop/Notifications", node->interfaces[0], &table, NULL,
                                      NULL, NULL);
}

/* Also called when the bus can't be reached or the name already has an owner, which ends the
   program with status 1. */
static void onNameLost(GDBusConnection* connection, const char* name, gpointer data) {
    (void)connection, (void)data;
    g_printerr("fake notifications: could not own %s\n", name);
    exit(1);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        g_printerr("usage: %s <log file>\n", argv[0]);
        return 2;
    }
    logPath = argv[1];
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterface, NULL);
    g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE, onBus, NULL,
                   onNameLost, node, NULL);
    /* Nothing quits this loop: the service runs until it is killed or onNameLost exits. */
    g_main_loop_run(g_main_loop_new(NULL, FALSE));
    return 0;
}
