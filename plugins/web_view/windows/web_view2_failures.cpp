#include "web_view/windows/web_view2_failures.h"

namespace veltrin::webview {

std::optional<LoadFailureReport> loadFailureFor(COREWEBVIEW2_WEB_ERROR_STATUS status, int httpStatus) {
    using Kind = plugins::LoadFailureKind;
    switch (status) {
        // Stopped on purpose (by the user, by page code, by a new navigation or a download).
        case COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED:
        // The server answered; what it sent for the missing sign-in is its own page.
        case COREWEBVIEW2_WEB_ERROR_STATUS_VALID_AUTHENTICATION_CREDENTIALS_REQUIRED:
        case COREWEBVIEW2_WEB_ERROR_STATUS_VALID_PROXY_AUTHENTICATION_REQUIRED:
            return std::nullopt;
        case COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED:
            return LoadFailureReport{Kind::nameNotResolved, "The host name could not be resolved"};
        case COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT:
            return LoadFailureReport{Kind::connectionRefused, "No connection to the server could be made"};
        case COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT:
            return LoadFailureReport{Kind::timeout, "The connection timed out"};
        case COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE:
            return LoadFailureReport{Kind::disconnected, "The server is unreachable"};
        case COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED:
            return LoadFailureReport{Kind::disconnected, "The network connection was lost"};
        case COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET:
            return LoadFailureReport{Kind::disconnected, "The connection was reset"};
        case COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED:
            // After the server's answer began, it is the page's own window.stop() (or the user's
            // stop) that broke it off: the page is there, as far as it came.
            if (httpStatus > 0) return std::nullopt;
            return LoadFailureReport{Kind::disconnected, "The connection was broken off"};
        case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT:
            return LoadFailureReport{Kind::certificate, "The server's certificate is for another name"};
        case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED:
            return LoadFailureReport{Kind::certificate, "The server's certificate has expired"};
        case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED:
            return LoadFailureReport{Kind::certificate, "The server's certificate has been revoked"};
        case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID:
            return LoadFailureReport{Kind::certificate, "The server's certificate is not valid"};
        case COREWEBVIEW2_WEB_ERROR_STATUS_CLIENT_CERTIFICATE_CONTAINS_ERRORS:
            return LoadFailureReport{Kind::certificate, "The client certificate has errors"};
        case COREWEBVIEW2_WEB_ERROR_STATUS_ERROR_HTTP_INVALID_SERVER_RESPONSE:
            return LoadFailureReport{Kind::other, "The server sent an invalid response"};
        case COREWEBVIEW2_WEB_ERROR_STATUS_REDIRECT_FAILED:
            return LoadFailureReport{Kind::other, "The server's redirect could not be followed"};
        case COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR:
            return LoadFailureReport{Kind::other, "An unexpected error occurred"};
        case COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN:
        default:
            break;
    }
    // The runtime counts a page the server sent with an error status (404, 500) as a failure
    // too; that page is the site's own and stays.
    if (httpStatus > 0) return std::nullopt;
    return LoadFailureReport{Kind::other, ""};
}

std::optional<plugins::ProcessFailure> pageProcessFailureFor(COREWEBVIEW2_PROCESS_FAILED_KIND kind,
                                                             std::optional<COREWEBVIEW2_PROCESS_FAILED_REASON> reason) {
    using Failure = plugins::ProcessFailure;
    if (kind != COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED) return std::nullopt;
    if (!reason) return Failure::crashed;
    switch (*reason) {
        case COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY:
            return Failure::memory;
        case COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED:
        case COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED:
            return Failure::crashed;
        default:
            // Ended from outside (the task manager), never started, or its profile went: the
            // page is gone all the same.
            return Failure::other;
    }
}

}  // namespace veltrin::webview
