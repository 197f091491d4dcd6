#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/channels.h"
#include "plugin_names.h"

// What both web view plug-ins do alike with the calls on their channel before a platform's view
// is needed: hand out view ids, let views go, find the view a call names, and answer the
// download calls, which only need the platform's downloads.
namespace veltrin::webview {

// Answers setDownloadDestination and cancelDownload with the platform's downloads, which know a
// download by its id (false from either call: no download waits with that id).
template <typename Downloads>
void answerDownloadCall(const std::string& method, const Json& arguments, Downloads& downloads, MethodReply reply) {
    const int download = arguments.value("downloadId", -1);
    const bool known = method == plugins::web_view_methods::kCancelDownload
                           ? downloads.cancel(download)
                           : downloads.setDestination(download, arguments.value("path", std::string()));
    if (!known) return reply.error("unknown-download", "No download waits with the id " + std::to_string(download));
    reply.success();
}

// The plug-in's views of the platform's kind View, by id.
template <typename View>
class WebViewTable {
public:
    // Answers create (with a view from make(id)) and dispose, and a call that names no view;
    // otherwise the view the call is for, with the reply left to give.
    template <typename Make>
    View* route(const std::string& method, const Json& arguments, MethodReply& reply, Make&& make) {
        namespace methods = plugins::web_view_methods;
        if (method == methods::kCreate) {
            const int id = nextId_++;
            views_[id] = make(id);
            reply.success(Json{{"viewId", id}});
            return nullptr;
        }
        const int id = arguments.is_object() ? arguments.value("viewId", -1) : -1;
        auto it = views_.find(id);
        if (method == methods::kDispose) {
            // Disposing twice, or a view that never was, is nothing to fail over.
            if (it != views_.end()) views_.erase(it);
            reply.success();
            return nullptr;
        }
        if (it == views_.end()) {
            reply.error("unknown-view", "No web view has the id " + std::to_string(id));
            return nullptr;
        }
        return it->second.get();
    }

    // The view with this id, or null.
    View* find(int id) const {
        auto it = views_.find(id);
        return it == views_.end() ? nullptr : it->second.get();
    }
    const std::map<int, std::unique_ptr<View>>& views() const { return views_; }
    void clear() { views_.clear(); }

private:
    std::map<int, std::unique_ptr<View>> views_;
    int nextId_ = 1;
};

}  // namespace veltrin::webview
