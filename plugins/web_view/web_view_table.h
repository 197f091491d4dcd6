#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/channels.h"
#include "plugin_names.h"

namespace veltrin::webview {

// The web view channel's views of the kind View, by id: it hands out the ids, lets views go, and
// finds the view a call names.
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
        int id = -1;
        if (arguments.is_object()) {
            auto named = arguments.find("viewId");
            if (named != arguments.end() && !named->is_number_integer()) {
                reply.error("invalid-argument", "A view id is a whole number, not " + named->dump());
                return nullptr;
            }
            if (named != arguments.end()) id = named->template get<int>();
        }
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
    void clear() { views_.clear(); }

private:
    std::map<int, std::unique_ptr<View>> views_;
    int nextId_ = 1;
};

}  // namespace veltrin::webview
