#include "web_view/windows/web_view2_plugin.h"

#include <cmath>
#include <vector>

#include "plugin_channel.h"
#include "web_view/page_permissions.h"
#include "web_view/shortcut_chords.h"
#include "web_view/web_view_client.h"

namespace methods = veltrin::plugins::web_view_methods;

namespace veltrin::webview {

WebView2Plugin::WebView2Plugin(PluginRegistrar& registrar, std::unique_ptr<EnvironmentStarter> starter,
                               DataFolder dataFolder)
    : registrar_(registrar), starter_(std::move(starter)), dataFolder_(std::move(dataFolder)) {}

WebView2Plugin::~WebView2Plugin() { views_.clear(); }

WebView2Instance* WebView2Plugin::instance(int id) const { return views_.find(id); }

void WebView2Plugin::handle(const std::string& method, const Json& arguments, MethodReply reply) {
    WebView2Instance* routed = views_.route(method, arguments, reply, [this](int id) {
        return std::make_unique<WebView2Instance>(id, registrar_, *starter_, dataFolder_);
    });
    if (!routed) return;
    WebView2Instance& view = *routed;
    if (method == methods::kInitialize) {
        auto shared = std::make_shared<MethodReply>(std::move(reply));
        return view.initialize([shared](const std::string& error) {
            if (error.empty())
                shared->success();
            else
                shared->error("initialize-failed", error);
        });
    }
    if (!view.initialized()) return reply.error("not-initialized", "The web view is not initialised");
    if (method == methods::kSetBackgroundColor) {
        view.setBackgroundColor(arguments.value("argb", 0xFFFFFFFFu));
        return reply.success();
    }
    if (method == methods::kSetPopupWindowPolicy) {
        view.setPopupPolicy(popupPolicyFrom(arguments));
        return reply.success();
    }
    if (method == methods::kSetTrustedOrigins) {
        view.setTrustedOrigins(arguments.value("origins", Json::array()));
        return reply.success();
    }
    if (method == methods::kAddScriptToExecuteOnDocumentCreated) {
        auto shared = std::make_shared<MethodReply>(std::move(reply));
        const int scriptId = scriptIds_++;
        return view.addDocumentCreatedScript(arguments.value("script", std::string()),
                                             [shared, scriptId](const std::string& error) {
                                                 if (error.empty())
                                                     shared->success(Json{{"id", scriptId}});
                                                 else
                                                     shared->error("script-failed", error);
                                             });
    }
    if (method == methods::kLoadUrl) {
        std::string error;
        if (!view.loadUrl(arguments.value("url", std::string()), &error)) return reply.error("load-failed", error);
        return reply.success();
    }
    if (method == methods::kSetDownloadDestination || method == methods::kCancelDownload)
        return answerDownloadCall(method, arguments, *view.downloads(), std::move(reply));
    if (method == methods::kSetZoomFactor) {
        const Json& factor = arguments.is_object() && arguments.contains("factor") ? arguments["factor"] : Json();
        if (!factor.is_number() || !(factor.get<double>() > 0) || !std::isfinite(factor.get<double>()))
            return reply.error("invalid-argument", "The zoom factor must be a positive number");
        if (!view.setZoomFactor(factor.get<double>()))
            return reply.error("invalid-argument", "The web view refused the zoom factor " + factor.dump());
        return reply.success();
    }
    if (method == methods::kPrint) return view.print(), reply.success();
    if (method == methods::kSetShortcutKeys) {
        std::vector<PageControls::Chord> chords = shortcutChordsFrom(arguments);
        auto shared = std::make_shared<MethodReply>(std::move(reply));
        return view.setShortcutKeys(std::move(chords), [shared](const std::string&) { shared->success(); });
    }
    if (method == methods::kAnswerPermission) {
        int id = 0;
        bool allow = false;
        if (!permissionAnswerFrom(arguments, &id, &allow))
            return reply.error("invalid-argument", kPermissionAnswerError);
        view.permissions().answer(id, allow);
        return reply.success();
    }
    // The runtime keeps the answers given through its requests itself and tells pages from them.
    if (method == methods::kSetPermissionStates) return reply.success();
    if (method == methods::kSetDevToolsEnabled) {
        if (!view.setDevToolsEnabled(arguments.value("enabled", false)))
            return reply.error("not-implemented", "The runtime's settings cannot be changed");
        return reply.success();
    }
    if (method == methods::kGoBack) return view.goBack(), reply.success();
    if (method == methods::kReload) return view.reload(), reply.success();
    if (method == methods::kTryClose) return view.tryClose(), reply.success();
    reply.notImplemented(method);
}

void registerWebView2Plugin(PluginRegistrar& registrar, std::shared_ptr<WebView2Plugin> plugin) {
    plugins::registerChannelPlugin(registrar, plugins::kWebViewChannel, std::move(plugin));
}

}  // namespace veltrin::webview
