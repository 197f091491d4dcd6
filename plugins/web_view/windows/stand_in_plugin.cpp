/*
 * Answers the web view channel where the WebView2 SDK was not built in, so a caller gets a
 * readable error for each request it makes. Create still succeeds and hands out an id; the failure
 * comes at initialize, and dispose forgets the id again. The ids kept between calls let the
 * handler tell an unknown view from one that cannot be initialised.
 */
#include "web_view/windows/web_view_plugin.h"

#include <memory>
#include <set>
#include <string>

#include "web_view/web_view_client.h"

namespace methods = veltrin::plugins::web_view_methods;

namespace {

constexpr const char* kChannel = veltrin::plugins::kWebViewChannel;
constexpr const char* kNotInThisBuild =
    "Web view support is not part of this build of Veltrin Delivery: it was built without the WebView2 SDK.";

struct Views {
    int lastId = 0;
    std::set<int> ids;
};

}  // namespace

VELTRIN_PLUGIN_REGISTER(WebViewPluginRegister) {
    // The handler's copy of this pointer keeps the ids alive once registration has returned.
    auto views = std::make_shared<Views>();
    registrar->registry().setMethodHandler(
        kChannel, [views](const std::string& method, const veltrin::Json& args, veltrin::MethodReply reply) {
            if (method == methods::kCreate) {
                int id = ++views->lastId;
                views->ids.insert(id);
                return reply.success({{"viewId", id}});
            }
            // Ids start at 1, so the 0 used for a missing viewId, or for arguments that are no
            // object, ends in unknown-view.
            const int id = args.is_object() ? args.value("viewId", 0) : 0;
            if (!views->ids.count(id)) return reply.error("unknown-view", "No web view " + std::to_string(id));
            if (method == methods::kInitialize) return reply.error("initialize-failed", kNotInThisBuild);
            if (method == methods::kDispose) {
                views->ids.erase(id);
                return reply.success();
            }
            // Every other request needs an initialised view, which this build never has.
            if (method == methods::kGoBack || method == methods::kReload || method == methods::kSetBackgroundColor ||
                method == methods::kSetPopupWindowPolicy || method == methods::kAddScriptToExecuteOnDocumentCreated ||
                method == methods::kLoadUrl)
                return reply.error("not-initialized", kNotInThisBuild);
            reply.notImplemented(method);
        });
}
