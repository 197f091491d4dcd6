// Which failed loads of the Linux web view the application hears of, and as what kind.
#include <gtest/gtest.h>

#include "web_view/linux/page_failures.h"

using veltrin::webview::PageFailures;

namespace {

// One row: the error to build and the answers expected for it. A code has meaning only inside its
// domain, and the domain alone settles nothing either: WEBKIT_POLICY_ERROR has rows that are
// reported and rows that are not.
struct Case {
    GQuark domain;
    int code;
    bool reported;
    // Null in the rows that are not reported, which leaves kindOf unchecked for them.
    const char* kind;
};

TEST(PageFailures, CancelledNavigationsAreNoFailureAndTheRestGetTheirKind) {
    const Case cases[] = {
        // The user stopped it, a download took it over, or another part handles the address.
        {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, false, nullptr},
        {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE, false, nullptr},
        {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI, false, nullptr},
        {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_MIME_TYPE, false, nullptr},
        {WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD, false, nullptr},
        // Real failures.
        {G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, true, "nameNotResolved"},
        {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, true, "connectionRefused"},
        {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, true, "timeout"},
        {G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE, true, "disconnected"},
        {G_IO_ERROR, G_IO_ERROR_HOST_UNREACHABLE, true, "disconnected"},
        {G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, true, "certificate"},
        {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_TRANSPORT, true, "other"},
        {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT, true, "other"},
    };
    for (const auto& c : cases) {
        // The error is owned here and freed at the end of the pass. EXPECT_ checks, unlike ASSERT_
        // ones, carry on after a mismatch, so the free is still reached.
        GError* error = g_error_new_literal(c.domain, c.code, "failure");
        EXPECT_EQ(PageFailures::worthReporting(error), c.reported) << g_quark_to_string(c.domain) << " " << c.code;
        if (c.kind) {
            EXPECT_STREQ(veltrin::plugins::wireName(PageFailures::kindOf(error)), c.kind)
                << g_quark_to_string(c.domain) << " " << c.code;
        }
        g_error_free(error);
    }
    // A load that failed without error details must be accepted as input and counts as nothing to
    // report.
    EXPECT_FALSE(PageFailures::worthReporting(nullptr));
}

}  // namespace
