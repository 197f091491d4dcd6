/*
 * Builds tables of web view calls paired with the reply each must get, and runs them through a
 * callback the test supplies. Each table fits one stage of a view's life: not there, created but
 * not initialised, or started. The caller has to bring a view to that stage first and then pass
 * the matching table with the view's id to runWebViewContract. The runner sends the calls in table
 * order and compares only how each reply begins. It reports mismatches through a second callback,
 * so nothing here depends on a backend or a test framework. What one call changes stays in the
 * view and can affect the cases after it.
 */
#pragma once

// What the web view channel answers on every edition, whichever backend makes its views: one
// table that each edition's channel test runs against its own backend (the Linux edition's
// WebKitGTK views, the Windows edition's over the fake runtime), so the two cannot drift apart.

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/channels.h"
#include "plugin_names.h"

namespace veltrin::testkit {

// One call and its expected reply. The text members are plain pointers that own nothing, so they
// must point at literals or constants that outlive the table; the c_str() of a temporary string
// would dangle by the time the runner reads it.
struct WebViewContractCase {
    // Names the case in a failure report and has no part in the call.
    const char* what;
    const char* method;
    // Must be an object, even for a call without arguments, because the runner adds the id only to
    // objects. An object that already holds viewId is sent unchanged.
    Json arguments;  // the view's id is added
    // How the reply begins: "value:null", "error:invalid-argument", ...
    const char* outcome;
};

// Calls on a view that is initialised.
inline std::vector<WebViewContractCase> webViewContractOnAStartedView() {
    namespace m = plugins::web_view_methods;
    // NaN compares false with every number, so a backend that rejects only factor <= 0 would let
    // it through. JSON text has no form for NaN or infinity, so the callback has to pass the Json
    // value itself for these two cases to arrive as numbers.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Infinity is greater than 0 and passes a plain sign check; refusing it takes a test for a
    // finite value or an upper limit.
    const double infinity = std::numeric_limits<double>::infinity();
    // An empty object, not null: the runner still adds viewId, so the call reaches the view and
    // the missing argument alone is what gets refused.
    const Json noArguments = Json::object();
    return {
        {"a zoom of NaN", m::kSetZoomFactor, {{"factor", nan}}, "error:invalid-argument"},
        {"an infinite zoom", m::kSetZoomFactor, {{"factor", infinity}}, "error:invalid-argument"},
        {"a zoom of 0", m::kSetZoomFactor, {{"factor", 0}}, "error:invalid-argument"},
        {"a negative zoom", m::kSetZoomFactor, {{"factor", -1.5}}, "error:invalid-argument"},
        {"a zoom as text", m::kSetZoomFactor, {{"factor", "2"}}, "error:invalid-argument"},
        {"no zoom", m::kSetZoomFactor, noArguments, "error:invalid-argument"},
        {"a zoom of 125 %", m::kSetZoomFactor, {{"factor", 1.25}}, "value:null"},
        {"a negative colour", m::kSetBackgroundColor, {{"argb", -1}}, "error:invalid-argument"},
        {"a colour by name", m::kSetBackgroundColor, {{"argb", "white"}}, "error:invalid-argument"},
        {"a colour over 32 bits", m::kSetBackgroundColor, {{"argb", 0x1FFFFFFFFULL}}, "error:invalid-argument"},
        {"an opaque colour", m::kSetBackgroundColor, {{"argb", 0xFF0A4B4DU}}, "value:null"},
        {"an unknown pop-up policy", m::kSetPopupWindowPolicy, {{"policy", "sometimes"}}, "error:invalid-argument"},
        {"no pop-up policy", m::kSetPopupWindowPolicy, noArguments, "error:invalid-argument"},
        {"the deny policy", m::kSetPopupWindowPolicy, {{"policy", "deny"}}, "value:null"},
        {"origins as one text", m::kSetTrustedOrigins, {{"origins", "https://a.example"}}, "error:invalid-argument"},
        {"an origin as a number", m::kSetTrustedOrigins, {{"origins", {1}}}, "error:invalid-argument"},
        {"trusted origins", m::kSetTrustedOrigins, {{"origins", {"https://a.example"}}}, "value:null"},
        {"no script", m::kAddScriptToExecuteOnDocumentCreated, noArguments, "error:invalid-argument"},
        {"a script", m::kAddScriptToExecuteOnDocumentCreated, {{"script", "void 0;"}}, "value:{\"id\":"},
        {"no address", m::kLoadUrl, noArguments, "error:invalid-argument"},
        {"an address as a number", m::kLoadUrl, {{"url", 5}}, "error:invalid-argument"},
        {"an address that is none", m::kLoadUrl, {{"url", "not an address"}}, "error:load-failed"},
        {"an address", m::kLoadUrl, {{"url", "http://127.0.0.1:9/"}}, "value:null"},
        {"no shortcut keys", m::kSetShortcutKeys, noArguments, "error:invalid-argument"},
        {"shortcut keys", m::kSetShortcutKeys, {{"keys", {{{"key", "F5"}}}}}, "value:null"},
        {"an answer without an id", m::kAnswerPermission, {{"allow", true}}, "error:invalid-argument"},
        {"an answer to no request", m::kAnswerPermission, {{"requestId", 4242}, {"allow", true}}, "value:null"},
        {"states as one text", m::kSetPermissionStates, {{"states", "granted"}}, "error:invalid-argument"},
        {"states", m::kSetPermissionStates, {{"states", Json::array()}}, "value:null"},
        {"developer tools as text", m::kSetDevToolsEnabled, {{"enabled", "yes"}}, "error:invalid-argument"},
        {"developer tools off", m::kSetDevToolsEnabled, {{"enabled", false}}, "value:null"},
        {"a download id as text", m::kCancelDownload, {{"downloadId", "7"}}, "error:invalid-argument"},
        {"a download that is not", m::kCancelDownload, {{"downloadId", 777}}, "error:unknown-download"},
        {"a destination without a path", m::kSetDownloadDestination, {{"downloadId", 777}}, "error:invalid-argument"},
        {"a destination for no download",
         m::kSetDownloadDestination,
         {{"downloadId", 777}, {"path", "/tmp/x"}},
         "error:unknown-download"},
        {"going back with nowhere to go", m::kGoBack, noArguments, "value:null"},
        // Find in the page, in this order: the state of the search matters.
        {"a next match before any search", m::kFindNext, {{"forward", true}}, "error:invalid-state"},
        {"stopping a search that is not", m::kStopFind, noArguments, "value:null"},
        {"no text to find", m::kFind, noArguments, "error:invalid-argument"},
        {"an empty text to find", m::kFind, {{"text", ""}}, "error:invalid-argument"},
        {"a text to find as a number", m::kFind, {{"text", 5}}, "error:invalid-argument"},
        {"case sensitivity as text", m::kFind, {{"text", "order"}, {"caseSensitive", "yes"}}, "error:invalid-argument"},
        {"a search", m::kFind, {{"text", "order"}}, "value:null"},
        {"a case-sensitive search", m::kFind, {{"text", "Order"}, {"caseSensitive", true}}, "value:null"},
        {"a next match without a direction", m::kFindNext, noArguments, "error:invalid-argument"},
        {"a direction as text", m::kFindNext, {{"forward", "back"}}, "error:invalid-argument"},
        {"the previous match", m::kFindNext, {{"forward", false}}, "value:null"},
        {"stopping the search", m::kStopFind, noArguments, "value:null"},
        {"a next match once the search ended", m::kFindNext, {{"forward", true}}, "error:invalid-state"},
        {"a method there is not", "zoomToFit", noArguments, "error:not-implemented"},
    };
}

// Calls on a view created and not yet initialised.
inline std::vector<WebViewContractCase> webViewContractBeforeTheStart() {
    namespace m = plugins::web_view_methods;
    // The arguments are well formed, so the missing start is the only reason to refuse. The
    // download case also fixes the order of checks: on a started view an id that matches no
    // download gives error:unknown-download, but here error:not-initialized has to come first.
    return {
        {"loading before the start", m::kLoadUrl, {{"url", "http://127.0.0.1:9/"}}, "error:not-initialized"},
        {"zooming before the start", m::kSetZoomFactor, {{"factor", 1.0}}, "error:not-initialized"},
        {"a download before the start", m::kCancelDownload, {{"downloadId", 1}}, "error:not-initialized"},
        {"a search before the start", m::kFind, {{"text", "order"}}, "error:not-initialized"},
    };
}

// Runs `cases` with `call` (method, arguments → the outcome as channel_call.h writes it) on the
// view `viewId` (unless a case names its own); `fail` is told each case answered otherwise.
inline void runWebViewContract(
    const std::vector<WebViewContractCase>& cases, int viewId,
    const std::function<std::string(const std::string&, Json)>& call,
    const std::function<void(const std::string& what, const std::string& outcome, const std::string& expected)>& fail) {
    // Order counts, since the calls share one view. In the started table kFindNext first expects
    // error:invalid-state, then value:null once kFind has run, and error:invalid-state again after
    // kStopFind. A mismatch does not end the loop unless the callback throws, so later cases still
    // run.
    for (const auto& c : cases) {
        // A copy, because the table is const and can be run again with another view id.
        Json arguments = c.arguments;
        // The contains check keeps a case's own id: the one with viewId "1" as text must arrive
        // that way to get error:invalid-argument.
        if (arguments.is_object() && !arguments.contains("viewId")) arguments["viewId"] = viewId;
        const std::string outcome = call(c.method, std::move(arguments));
        // rfind with position 0 matches only at the start, which makes this a prefix test. An
        // expected value:{"id": accepts value:{"id":"7"} whatever the id is, while value:null
        // fails it. An empty expected outcome would accept any reply.
        if (outcome.rfind(c.outcome, 0) != 0) fail(c.what, outcome, c.outcome);
    }
}

// Calls for a view that is not there (run with the id of none); a case that names its own id
// keeps it.
inline std::vector<WebViewContractCase> webViewContractWithoutAView() {
    namespace m = plugins::web_view_methods;
    // The viewId the runner fills in must belong to no view. Loading then fails, but disposing
    // still answers value:null, so disposing of a view that is already gone is no error.
    return {
        {"a view there is not", m::kLoadUrl, {{"url", "about:blank"}}, "error:unknown-view"},
        {"a view id as text", m::kLoadUrl, {{"viewId", "1"}, {"url", "about:blank"}}, "error:invalid-argument"},
        {"disposing a view there is not", m::kDispose, Json::object(), "value:null"},
    };
}

}  // namespace veltrin::testkit
