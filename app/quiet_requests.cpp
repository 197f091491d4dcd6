/*
 * Both coroutines swallow whatever the request throws; the by-value webView parameter lives in the
 * coroutine frame, keeping the controller alive.
 */
#include "quiet_requests.h"

namespace veltrin::app::internal {

Task<void> quietly(Task<void> request) {
    try {
        co_await request;
    } catch (...) {}
}

Task<void> quietly([[maybe_unused]] std::shared_ptr<plugins::WebViewController> webView, Task<void> request) {
    try {
        co_await request;
    } catch (...) {}
}

}  // namespace veltrin::app::internal
