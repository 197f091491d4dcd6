// Which addresses the web view keeps, which go to other programs and which nothing opens.
#include <gtest/gtest.h>

#include "web_view/navigation_targets.h"

using veltrin::plugins::NavigationTarget;
using veltrin::plugins::navigationTargetFor;
using veltrin::plugins::navigationTargetName;
using veltrin::plugins::navigationTargetNamed;
using veltrin::plugins::uriScheme;

namespace {

struct Case {
    const char* address;
    NavigationTarget target;
    const char* scheme;
};

const Case kCases[] = {
    // The web view's own.
    {"https://erp.example.com/orders?id=1", NavigationTarget::webView, "https"},
    {"http://127.0.0.1:47811/", NavigationTarget::webView, "http"},
    {"HTTPS://ERP.EXAMPLE.COM/", NavigationTarget::webView, "https"},
    {"about:blank", NavigationTarget::webView, "about"},
    {"about:srcdoc", NavigationTarget::webView, "about"},
    {"blob:https://erp.example.com/7c4e", NavigationTarget::webView, "blob"},
    {"data:text/html,<p>hi</p>", NavigationTarget::webView, "data"},
    {"javascript:void(0)", NavigationTarget::webView, "javascript"},
    {"  JavaScript:void(0)", NavigationTarget::webView, "javascript"},
    {"java\tscr\nipt:void(0)", NavigationTarget::webView, "javascript"},
    // Other programs'.
    {"mailto:dispatch@example.com?subject=SO-10424", NavigationTarget::otherApplication, "mailto"},
    {"MailTo:dispatch@example.com", NavigationTarget::otherApplication, "mailto"},
    {"tel:+441234567890", NavigationTarget::otherApplication, "tel"},
    {"sms:+441234567890", NavigationTarget::otherApplication, "sms"},
    {"ms-teams://l/chat", NavigationTarget::otherApplication, "ms-teams"},
    {"x.y+z-1:thing", NavigationTarget::otherApplication, "x.y+z-1"},
    {"ftp://files.example.com/a", NavigationTarget::otherApplication, "ftp"},
    // Local files, and addresses that are none: nothing opens them.
    {"file:///etc/passwd", NavigationTarget::refused, "file"},
    {"FILE://server/share/a.txt", NavigationTarget::refused, "file"},
    {"\x01 file:///C:/Windows/win.ini", NavigationTarget::refused, "file"},
    {"", NavigationTarget::refused, ""},
    {"no-colon-here", NavigationTarget::refused, ""},
    {":mailto", NavigationTarget::refused, ""},
    {"1tel:123", NavigationTarget::refused, ""},
    {"mail to:x", NavigationTarget::refused, ""},
    {"/relative/path:with-colon", NavigationTarget::refused, ""},
    {"m\xC3\xA4ilto:x", NavigationTarget::refused, ""},
};

}  // namespace

TEST(NavigationTargets, EachAddressGoesWhereItBelongs) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(uriScheme(c.address), c.scheme);
        EXPECT_EQ(navigationTargetFor(c.address), c.target);
    }
}

TEST(NavigationTargets, NamesOnTheChannelReadBackAsTheSameTarget) {
    for (auto target : {NavigationTarget::webView, NavigationTarget::otherApplication, NavigationTarget::refused})
        EXPECT_EQ(navigationTargetNamed(navigationTargetName(target)), target);
    // A name the application does not know is never taken as permission to open anything.
    EXPECT_EQ(navigationTargetNamed("launch"), NavigationTarget::refused);
    EXPECT_EQ(navigationTargetNamed(""), NavigationTarget::refused);
}
