// Which addresses the web view keeps, which go to other programs and which nothing opens.
#include <gtest/gtest.h>

#include "web_view/navigation_targets.h"

using veltrin::plugins::decideProgramLink;
using veltrin::plugins::kDefaultProgramLinkSchemes;
using veltrin::plugins::NavigationTarget;
using veltrin::plugins::navigationTargetFor;
using veltrin::plugins::navigationTargetName;
using veltrin::plugins::navigationTargetNamed;
using veltrin::plugins::ProgramLinkDecision;
using veltrin::plugins::ProgramLinkFacts;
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
    {"search-ms:query=invoice&crumb=location:\\\\attacker\\share", NavigationTarget::otherApplication, "search-ms"},
    {"x.y+z-1:thing", NavigationTarget::otherApplication, "x.y+z-1"},
    {"ftp://files.example.com/a", NavigationTarget::otherApplication, "ftp"},
    // Local files, and addresses that are none: nothing opens them.
    {"file:///etc/passwd", NavigationTarget::refused, "file"},
    {"FILE://server/share/a.txt", NavigationTarget::refused, "file"},
    {"\x01 file:///C:/Windows/win.ini", NavigationTarget::refused, "file"},
    // A drive letter reads as a one-letter scheme; a network path has none.
    {"C:\\Windows\\System32\\calc.exe", NavigationTarget::refused, "c"},
    {"c:/windows/system32/calc.exe", NavigationTarget::refused, "c"},
    {"\\\\server\\share\\run.exe", NavigationTarget::refused, ""},
    {"//server/share/run.exe", NavigationTarget::refused, ""},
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

namespace {

struct LinkCase {
    const char* address;
    bool gesture;
    bool trusted;  // the document a person acted in, main page or frame, is one of ours
    ProgramLinkDecision expected;
};

constexpr auto kHandOver = ProgramLinkDecision::handOver;
constexpr auto kAsk = ProgramLinkDecision::ask;
constexpr auto kScheme = ProgramLinkDecision::refuseScheme;
constexpr auto kOrigin = ProgramLinkDecision::refuseOrigin;
constexpr auto kGesture = ProgramLinkDecision::refuseGesture;

const LinkCase kLinkCases[] = {
    // A person's click in a page of ours: asked about, whatever the frame, once per origin.
    {"mailto:dispatch@example.com", true, true, kAsk},
    {"TEL:+441234567890", true, true, kAsk},
    {"sms:+441234567890", true, true, kAsk},
    // A frame of another origin, clicked or not; page code without a click, ours or not.
    {"mailto:dispatch@example.com", true, false, kOrigin},
    {"mailto:dispatch@example.com", false, false, kGesture},
    {"mailto:dispatch@example.com", false, true, kGesture},
    // Schemes that open or run what they name, local and network paths, drive letters:
    // refused whoever asks.
    {"search-ms:query=x&crumb=location:\\\\attacker\\share", true, true, kScheme},
    {"ms-msdt:/id PCWDiagnostic /skip force", true, true, kScheme},
    {"ms-teams://l/chat", true, true, kScheme},
    {"C:\\Windows\\System32\\calc.exe", true, true, kScheme},
    {"file:///C:/Windows/System32/calc.exe", true, true, kScheme},
    {"\\\\server\\share\\run.exe", true, true, kScheme},
    {"https://erp.example.com/", true, true, kScheme},
    {"javascript:alert(1)", true, true, kScheme},
};

}  // namespace

TEST(ProgramLinks, OnlyAPersonsClickInAPageOfOursOnAListedSchemeGetsAsked) {
    for (const LinkCase& c : kLinkCases) {
        SCOPED_TRACE(std::string(c.address) + (c.gesture ? " clicked" : " no click") +
                     (c.trusted ? " ours" : " other origin"));
        EXPECT_EQ(
            decideProgramLink(c.address, kDefaultProgramLinkSchemes, ProgramLinkFacts{c.gesture, c.trusted, false}),
            c.expected);
        // "Always" skips the question, and nothing else.
        const auto always =
            decideProgramLink(c.address, kDefaultProgramLinkSchemes, ProgramLinkFacts{c.gesture, c.trusted, true});
        EXPECT_EQ(always, c.expected == kAsk ? kHandOver : c.expected);
    }
}

TEST(ProgramLinks, TheBuildsListNamesTheSchemesWithoutRegardToCase) {
    const ProgramLinkFacts clicked{true, true, false};
    EXPECT_EQ(decideProgramLink("ms-teams://l/chat", "mailto, MS-Teams:;tel", clicked), kAsk);
    EXPECT_EQ(decideProgramLink("sms:+44", "mailto, MS-Teams:;tel", clicked), kScheme);
    EXPECT_EQ(decideProgramLink("mailto:x", "", clicked), kScheme);
    // A list naming a drive letter or file: still hands over nothing of them.
    EXPECT_EQ(decideProgramLink("C:\\x.exe", "c file", clicked), kScheme);
    EXPECT_EQ(decideProgramLink("file:///x", "c file", clicked), kScheme);
}
