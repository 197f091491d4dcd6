#pragma once

#include <memory>

#include "engine/task.h"
#include "web_view/web_view_client.h"

namespace veltrin::app::internal {

// For requests whose outcome changes nothing worth a word (a web view or window that cannot
// zoom, print or hold its close, as an older plug-in): awaits the request and drops its failure.
Task<void> quietly(Task<void> request);
// The same for a request of a web view that may be let go meanwhile (a Retry, a page let go):
// the web view is held until it has answered.
Task<void> quietly(std::shared_ptr<plugins::WebViewController> webView, Task<void> request);

}  // namespace veltrin::app::internal
