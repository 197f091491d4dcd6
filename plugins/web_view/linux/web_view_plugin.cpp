#include "web_view/linux/web_view_plugin.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/channels.h"
#include "plugin_channel.h"
#include "web_view/linux/web_view_downloads.h"
#include "web_view/linux/web_view_instance.h"
#include "web_view/page_permissions.h"
#include "web_view/shortcut_chords.h"
#include "web_view/web_view_client.h"
#include "web_view/web_view_table.h"

namespace methods = veltrin::plugins::web_view_methods;

namespace {

using veltrin::Json;
using veltrin::MethodReply;
using veltrin::webview::WebViewInstance;

#ifdef VELTRIN_TEST_HOOKS
// Test builds only: VELTRIN_TEST_FAIL_WEB_VIEW_INITS=<n> makes the first n initialisations of
// the process fail, as when the web view cannot start.
bool failInitializationForTests(std::string* error) {
    static int remaining = [] {
        const char* value = std::getenv("VELTRIN_TEST_FAIL_WEB_VIEW_INITS");
        return value ? std::atoi(value) : 0;
    }();
    if (remaining <= 0) return false;
    --remaining;
    *error = "The web view could not be created: WebKitGTK did not start (test failure knob)";
    return true;
}
#else
bool failInitializationForTests(std::string*) { return false; }
#endif

class WebViewPlugin {
public:
    explicit WebViewPlugin(veltrin::PluginRegistrar& registrar)
        : registrar_(registrar),
          downloads_(
              registrar.registry(), [this](WebKitWebView* view) { return viewIdOf(view); },
              [this](WebKitWebView* view, const std::string& uri) {
                  WebViewInstance* instance = views_.find(viewIdOf(view));
                  return instance && instance->takeFrameResponse(uri);
              }) {}

    void handle(const std::string& method, const Json& arguments, MethodReply reply) {
        WebViewInstance* routed = views_.route(
            method, arguments, reply, [this](int id) { return std::make_unique<WebViewInstance>(id, registrar_); });
        if (!routed) return;
        WebViewInstance& view = *routed;
        if (method == methods::kInitialize) {
            std::string error;
            if (failInitializationForTests(&error) || !view.initialize(&error))
                return reply.error("initialize-failed", error);
            return reply.success();
        }
        if (!view.initialized()) return reply.error("not-initialized", "The web view is not initialised");
        if (method == methods::kSetBackgroundColor) {
            view.setBackgroundColor(arguments.value("argb", 0xFFFFFFFFu));
            return reply.success();
        }
        if (method == methods::kSetTrustedOrigins) {
            view.setTrustedOrigins(arguments.value("origins", Json::array()));
            return reply.success();
        }
        if (method == methods::kSetPopupWindowPolicy) {
            view.setPopupPolicy(veltrin::webview::popupPolicyFrom(arguments));
            return reply.success();
        }
        if (method == methods::kAddScriptToExecuteOnDocumentCreated) {
            view.addDocumentCreatedScript(arguments.value("script", std::string()));
            return reply.success(Json{{"id", scriptIds_++}});
        }
        if (method == methods::kLoadUrl) {
            std::string error;
            if (!view.loadUrl(arguments.value("url", std::string()), &error)) return reply.error("load-failed", error);
            return reply.success();
        }
        if (method == methods::kSetDownloadDestination || method == methods::kCancelDownload)
            return veltrin::webview::answerDownloadCall(method, arguments, downloads_, std::move(reply));
        if (method == methods::kSetZoomFactor) {
            const Json& factor = arguments.is_object() && arguments.contains("factor") ? arguments["factor"] : Json();
            if (!factor.is_number() || factor.get<double>() <= 0)
                return reply.error("invalid-argument", "The zoom factor must be a positive number");
            view.controls()->setZoomFactor(factor.get<double>());
            return reply.success();
        }
        if (method == methods::kPrint) return view.controls()->print(), reply.success();
        if (method == methods::kSetShortcutKeys) {
            view.controls()->setShortcutKeys(veltrin::webview::shortcutChordsFrom(arguments));
            return reply.success();
        }
        if (method == methods::kAnswerPermission) {
            int id = 0;
            bool allow = false;
            if (!veltrin::webview::permissionAnswerFrom(arguments, &id, &allow))
                return reply.error("invalid-argument", veltrin::webview::kPermissionAnswerError);
            view.permissions()->answer(id, allow);
            return reply.success();
        }
        if (method == methods::kSetPermissionStates) {
            view.permissions()->setStates(arguments.value("states", veltrin::Json::array()));
            return reply.success();
        }
        if (method == methods::kSetDevToolsEnabled) {
            webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(view.nativeView()),
                                                        arguments.value("enabled", false));
            return reply.success();
        }
        if (method == methods::kGoBack) return view.goBack(), reply.success();
        if (method == methods::kReload) return view.reload(), reply.success();
        if (method == methods::kTryClose) return view.tryClose(), reply.success();
        reply.notImplemented(method);
    }

    void shutDown() { views_.clear(); }

private:
    int viewIdOf(WebKitWebView* native) const {
        for (const auto& [id, view] : views_.views())
            if (native && view->nativeView() == native) return id;
        return -1;
    }

    veltrin::PluginRegistrar& registrar_;
    veltrin::webview::WebViewTable<WebViewInstance> views_;
    veltrin::webview::DownloadBroker downloads_;
    int scriptIds_ = 1;
};

}  // namespace

VELTRIN_PLUGIN_REGISTER(WebViewPluginRegister) {
    veltrin::plugins::registerChannelPlugin(*registrar, veltrin::plugins::kWebViewChannel,
                                            std::make_shared<WebViewPlugin>(*registrar));
}
