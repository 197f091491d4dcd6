/*
 * Method calls from the channel become calls on one web view's backend. handle has the view picked
 * by route, and handleView matches the method name, checks the arguments and makes the backend
 * call. Malformed arguments are answered with "invalid-argument" before that call is made. The
 * reply goes out at once, or from a callback that shares it when the backend finishes later. Until
 * the view is initialised, only initialize gets through.
 */
#include "web_view/web_view_channel.h"

#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "plugin_names.h"

namespace methods = veltrin::plugins::web_view_methods;

namespace veltrin::webview {

namespace {

// The argument `key` of a call, or null when the call has none.
const Json* argumentOf(const Json& arguments, const char* key) {
    // The pointer aims into the call's arguments and is good only as long as they are. A key given
    // as null yields a pointer to a null value, so callers still check the type.
    if (!arguments.is_object()) return nullptr;
    auto it = arguments.find(key);
    return it == arguments.end() ? nullptr : &*it;
}

// The value goes out only on success; a failure sends its code and message alone.
void replyWith(MethodReply& reply, const Status& status, Json value = nullptr) {
    if (status)
        reply.success(std::move(value));
    else
        reply.error(status.failure().code, status.failure().message);
}

void invalid(MethodReply& reply, const std::string& message) { reply.error("invalid-argument", message); }

// A reply given once the backend is done; MethodReply moves only, a Done is copied.
WebViewBackend::Done replyWhenDone(MethodReply reply, Json value = nullptr) {
    // Every copy of the Done shares this one reply, so the backend must call only one of them,
    // once.
    auto shared = std::make_shared<MethodReply>(std::move(reply));
    return [shared, value = std::move(value)](const Status& status) { replyWith(*shared, status, value); };
}

// All or nothing: ["a", 1] gives none, while [] gives an empty list, which callers can tell from a
// bad argument.
std::optional<std::vector<std::string>> textsOf(const Json* list) {
    if (!list || !list->is_array()) return std::nullopt;
    std::vector<std::string> texts;
    for (const Json& entry : *list) {
        if (!entry.is_string()) return std::nullopt;
        texts.push_back(entry.get<std::string>());
    }
    return texts;
}

}  // namespace

void WebViewChannel::handle(const std::string& method, const Json& arguments, MethodReply reply) {
    // The reply is lent to route and moved on only when there is a view; without one, nothing more
    // is done with it here.
    WebViewBackend* view = views_.route(method, arguments, reply, make_);
    if (view) handleView(*view, method, arguments, std::move(reply));
}

void WebViewChannel::handleView(WebViewBackend& view, const std::string& method, const Json& arguments,
                                MethodReply reply) {
    // Matched before the check below, which would otherwise refuse the very call that makes the
    // view.
    if (method == methods::kInitialize) return view.initialize(replyWhenDone(std::move(reply)));
    // Stands before the name is matched, so an unknown method also gets this error until the view
    // is ready.
    if (!view.initialized()) return reply.error("not-initialized", "The web view is not initialised");

    // Both calls name a download by id and share the check of it and the answer for an id the view
    // does not know.
    if (method == methods::kSetDownloadDestination || method == methods::kCancelDownload) {
        const Json* id = argumentOf(arguments, "downloadId");
        if (!id || !id->is_number_integer()) return invalid(reply, method + " takes a downloadId");
        const int download = id->get<int>();
        bool known = false;
        if (method == methods::kCancelDownload) {
            known = view.cancelDownload(download);
        } else {
            // Checked before the backend hears of the call, so a bad path does not touch the
            // waiting download.
            const Json* path = argumentOf(arguments, "path");
            if (!path || !path->is_string() || path->get<std::string>().empty())
                return invalid(reply, "setDownloadDestination takes the path to write to");
            known = view.setDownloadDestination(download, path->get<std::string>());
        }
        if (!known) return reply.error("unknown-download", "No download waits with the id " + std::to_string(download));
        return reply.success();
    }

    if (method == methods::kSetBackgroundColor) {
        const Json* argb = argumentOf(arguments, "argb");
        // Compared at 64 bits before narrowing: 4294967295 passes, while 4294967296 would
        // otherwise become 0. Negative and fractional numbers are not unsigned and are refused.
        if (!argb || !argb->is_number_unsigned() ||
            argb->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max())
            return invalid(reply, "setBackgroundColor takes a colour as a 32-bit ARGB number");
        view.setBackgroundColor(argb->get<std::uint32_t>());
        return reply.success();
    }
    if (method == methods::kSetPopupWindowPolicy) {
        const Json* name = argumentOf(arguments, "policy");
        // An argument that is missing or not a string ends as an empty policy, so it shares the
        // error below with an unknown name.
        const auto policy =
            name && name->is_string() ? plugins::wireValue<PopupPolicy>(name->get<std::string>()) : std::nullopt;
        if (!policy) return invalid(reply, "setPopupWindowPolicy takes a policy: allow, deny or sameWindow");
        view.setPopupPolicy(*policy);
        return reply.success();
    }
    if (method == methods::kSetTrustedOrigins) {
        // An empty list is well formed and is passed on as no origins.
        const auto origins = textsOf(argumentOf(arguments, "origins"));
        if (!origins) return invalid(reply, "setTrustedOrigins takes a list of origins");
        view.setTrustedOrigins(*origins);
        return reply.success();
    }
    if (method == methods::kAddScriptToExecuteOnDocumentCreated) {
        const Json* script = argumentOf(arguments, "script");
        if (!script || !script->is_string())
            return invalid(reply, "addScriptToExecuteOnDocumentCreated takes the script's text");
        // The id is drawn when the call is made, not when the backend is done. Ids therefore
        // follow the order of the calls, and a script the backend fails to add still uses one up.
        // The counter belongs to the channel, not to the view.
        return view.addDocumentCreatedScript(script->get<std::string>(),
                                             replyWhenDone(std::move(reply), Json{{"id", scriptIds_++}}));
    }
    if (method == methods::kLoadUrl) {
        const Json* url = argumentOf(arguments, "url");
        if (!url || !url->is_string()) return invalid(reply, "loadUrl takes an address");
        // Only the type is checked here; whether the address is any good is for the backend's
        // status to say.
        return replyWith(reply, view.loadUrl(url->get<std::string>()));
    }
    if (method == methods::kSetZoomFactor) {
        const Json* factor = argumentOf(arguments, "factor");
        // Written as not greater than zero so that NaN, for which every comparison is false, is
        // refused with zero and the negatives. Whole numbers such as 2 pass as well as 1.5.
        if (!factor || !factor->is_number() || !(factor->get<double>() > 0) || !std::isfinite(factor->get<double>()))
            return invalid(reply, "The zoom factor must be a positive number");
        return replyWith(reply, view.setZoomFactor(factor->get<double>()));
    }
    if (method == methods::kSetShortcutKeys) {
        const Json* keys = argumentOf(arguments, "keys");
        if (!keys || !keys->is_array()) return invalid(reply, "setShortcutKeys takes a list of keys");
        // Only the list itself is checked above; entries that cannot be used are dropped in the
        // reading. [{"key":"F5"},{"control":true}] gives one chord and still succeeds.
        return view.setShortcutKeys(shortcutChordsFrom(arguments), replyWhenDone(std::move(reply)));
    }
    if (method == methods::kAnswerPermission) {
        int id = 0;
        bool allow = false;
        if (!permissionAnswerFrom(arguments, &id, &allow)) return invalid(reply, kPermissionAnswerError);
        view.answerPermission(id, allow);
        return reply.success();
    }
    if (method == methods::kSetPermissionStates) {
        const Json* states = argumentOf(arguments, "states");
        if (!states || !states->is_array()) return invalid(reply, "setPermissionStates takes a list of states");
        // Built afresh for each call and gone when this block ends, so a backend must copy what it
        // keeps. Malformed entries are passed over and do not fail the call.
        PermissionStates read;
        read.set(*states);
        view.setPermissionStates(read);
        return reply.success();
    }
    if (method == methods::kSetDevToolsEnabled) {
        const Json* enabled = argumentOf(arguments, "enabled");
        if (!enabled || !enabled->is_boolean())
            return invalid(reply, "setDevToolsEnabled takes enabled: true or false");
        return replyWith(reply, view.setDevToolsEnabled(enabled->get<bool>()));
    }
    if (method == methods::kFind) {
        const Json* text = argumentOf(arguments, "text");
        const Json* caseSensitive = argumentOf(arguments, "caseSensitive");
        if (!text || !text->is_string() || text->get<std::string>().empty())
            return invalid(reply, "find takes the text to look for");
        // May be left out, which means false; when given it must be a boolean, so an explicit null
        // is refused.
        if (caseSensitive && !caseSensitive->is_boolean())
            return invalid(reply, "find takes caseSensitive: true or false");
        return replyWith(reply, view.find(text->get<std::string>(), caseSensitive && caseSensitive->get<bool>()));
    }
    if (method == methods::kFindNext) {
        const Json* forward = argumentOf(arguments, "forward");
        // Unlike caseSensitive in find, the direction has no default.
        if (!forward || !forward->is_boolean()) return invalid(reply, "findNext takes forward: true or false");
        if (!view.findNext(forward->get<bool>()))
            return reply.error(plugins::web_view_errors::kInvalidState, "No search is under way");
        return reply.success();
    }
    // The comma runs the backend call first and then replies; it succeeds with no search under way
    // too.
    if (method == methods::kStopFind) return view.stopFind(), reply.success();
    if (method == methods::kSelectedText) {
        // replyWhenDone knows its value beforehand, but this one arrives with the result, so the
        // reply is shared by hand. An empty selection is a success with an empty text.
        auto shared = std::make_shared<MethodReply>(std::move(reply));
        return view.selectedText([shared](const Result<std::string>& text) {
            if (text)
                shared->success(Json{{"text", text.value()}});
            else
                shared->error(text.failure().code, text.failure().message);
        });
    }
    // For these four, success says that the backend was asked, not that the printing, loading or
    // closing is finished.
    if (method == methods::kPrint) return view.print(), reply.success();
    if (method == methods::kGoBack) return view.goBack(), reply.success();
    if (method == methods::kReload) return view.reload(), reply.success();
    if (method == methods::kTryClose) return view.tryClose(), reply.success();
    // Reached only when no name matched. Each branch that moves the reply away returns at once, so
    // it is still whole here; a new branch must do the same.
    reply.notImplemented(method);
}

}  // namespace veltrin::webview
