#pragma once

#include "web_view/web_view_wire.h"

namespace veltrin::webview {

// What a web view does with a page's request for a new window.
using PopupPolicy = plugins::PopupWindowPolicy;

}  // namespace veltrin::webview
