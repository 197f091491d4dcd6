#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace veltrin::webview {

// A request to the scheme that carries pages' bytes (page_messaging.h), read in two steps: who
// sent it, before anything of it is copied out, and then what it carries.

// The sender's origin as the engine named it in the Origin header ("null" for an opaque one);
// none for a request that names no sender.
std::optional<std::string> pageBytesSender(WebKitURISchemeRequest* request);

// The upload's key, from the request's address ("" when it has none: a page's own request).
std::string pageBytesKey(WebKitURISchemeRequest* request);

struct PageBytes {
    enum class Outcome {
        read,        // json, url and bytes hold what came
        tooLarge,    // more than the most bytes allowed: the rest is left unread
        unreadable,  // the body could not be read
    };
    Outcome outcome = Outcome::read;
    // The value's JSON text and the document's address, from the request's address ("" where
    // it has none: the JSON is then no value at all).
    std::string json, url;
    std::vector<std::uint8_t> bytes;
};
// Reads the body on GLib's threads and calls `done` with what the request carries, on the main
// loop. Once `cancellable` is cancelled `done` is never called, and the request is finished with
// an error here.
using PageBytesRead = std::function<void(WebKitURISchemeRequest* request, PageBytes read)>;
void readPageBytes(WebKitURISchemeRequest* request, std::size_t maxBytes, GCancellable* cancellable,
                   PageBytesRead done);

// Finishes the request with this status and no body; `origin` (the sender's) may read it.
void answerPageBytes(WebKitURISchemeRequest* request, unsigned status, const std::optional<std::string>& origin);

}  // namespace veltrin::webview
