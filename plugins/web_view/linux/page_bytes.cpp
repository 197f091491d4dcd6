#include "web_view/linux/page_bytes.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/linux/glib_ptr.h"
#include "web_view/linux/page_messaging.h"

namespace veltrin::webview {

std::optional<std::string> pageBytesSender(WebKitURISchemeRequest* request) {
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
    // A page's own request in "no-cors" mode goes without one; ours never do.
    if (!origin || !*origin) return std::nullopt;
    return std::string(origin);
}

namespace {

using Parameters = std::unique_ptr<GHashTable, decltype(&g_hash_table_unref)>;

// The parameters of the request's address, decoded; none when it has no query.
Parameters parametersOf(WebKitURISchemeRequest* request) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    std::unique_ptr<GUri, decltype(&g_uri_unref)> parsed(uri ? g_uri_parse(uri, G_URI_FLAGS_ENCODED, nullptr) : nullptr,
                                                         &g_uri_unref);
    const char* query = parsed ? g_uri_get_query(parsed.get()) : nullptr;
    // Not as a form: encodeURIComponent writes a space as %20 and keeps "+" for "+".
    return Parameters(query ? g_uri_parse_params(query, -1, "&", G_URI_PARAMS_NONE, nullptr) : nullptr,
                      &g_hash_table_unref);
}

const char* parameter(const Parameters& parameters, const char* name) {
    return parameters ? static_cast<const char*>(g_hash_table_lookup(parameters.get(), name)) : nullptr;
}

// json (no longer than the isolated script sends, in UTF-8) and url.
void readAddress(WebKitURISchemeRequest* request, PageBytes& into) {
    const Parameters parameters = parametersOf(request);
    const char* json = parameter(parameters, "json");
    const char* url = parameter(parameters, "url");
    if (json && std::strlen(json) <= 3 * kMaxPostedBytesJson) into.json = json;
    if (url) into.url = url;
}

}  // namespace

std::string pageBytesKey(WebKitURISchemeRequest* request) {
    const Parameters parameters = parametersOf(request);
    const char* key = parameter(parameters, "key");
    return key ? key : "";
}

namespace {

// One request's body on its way in, read straight into the bytes it becomes.
struct BodyReader {
    GObjectPtr<WebKitURISchemeRequest> request;
    GObjectPtr<GInputStream> body;
    GObjectPtr<GCancellable> cancellable;
    std::size_t maxBytes;
    PageBytesRead done;
    PageBytes read;
    std::size_t filled = 0;

    // A piece of a download fits the first read, with one byte to spare to see the end.
    static constexpr std::size_t kFirstRead = 1024 * 1024 + 1;

    void next() {
        if (filled == read.bytes.size()) {
            // Full: room for more, up to one byte past the most allowed (which tells it is too much).
            const std::size_t grown = read.bytes.empty() ? kFirstRead : read.bytes.size() * 2;
            read.bytes.resize(std::min(grown, maxBytes + 1));
        }
        g_input_stream_read_async(body.get(), read.bytes.data() + filled, read.bytes.size() - filled,
                                  G_PRIORITY_DEFAULT, cancellable.get(), &BodyReader::onRead, this);
    }

    static void onRead(GObject* stream, GAsyncResult* result, gpointer data) {
        std::unique_ptr<BodyReader> self(static_cast<BodyReader*>(data));
        GError* error = nullptr;
        const gssize size = g_input_stream_read_finish(G_INPUT_STREAM(stream), result, &error);
        if (g_cancellable_is_cancelled(self->cancellable.get())) {
            // The view went: nobody answers for it.
            if (!error) error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CANCELLED, "The web view went");
            webkit_uri_scheme_request_finish_error(self->request.get(), error);
            g_error_free(error);
            return;
        }
        if (size < 0) {
            g_clear_error(&error);
            self->read.outcome = PageBytes::Outcome::unreadable;
            self->read.bytes.clear();
            return self->finish();
        }
        if (size == 0) {
            self->read.bytes.resize(self->filled);
            return self->finish();
        }
        self->filled += static_cast<std::size_t>(size);
        if (self->filled > self->maxBytes) {
            self->read.outcome = PageBytes::Outcome::tooLarge;
            self->read.bytes.clear();
            return self->finish();
        }
        self.release()->next();
    }

    void finish() {
        if (read.outcome == PageBytes::Outcome::read) readAddress(request.get(), read);
        done(request.get(), std::move(read));
    }
};

}  // namespace

void readPageBytes(WebKitURISchemeRequest* request, std::size_t maxBytes, GCancellable* cancellable,
                   PageBytesRead done) {
    auto reader = std::make_unique<BodyReader>();
    reader->request = GObjectPtr<WebKitURISchemeRequest>::retain(request);
    reader->body = GObjectPtr<GInputStream>::adopt(webkit_uri_scheme_request_get_http_body(request));
    reader->cancellable = GObjectPtr<GCancellable>::retain(cancellable);
    reader->maxBytes = maxBytes;
    reader->done = std::move(done);
    // An empty body comes as none.
    if (!reader->body) return reader->finish();
    // From here on the reader owns itself, until its last read is back.
    reader.release()->next();
}

void answerPageBytes(WebKitURISchemeRequest* request, unsigned status, const std::optional<std::string>& origin) {
    GObjectPtr<GInputStream> empty = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new());
    GObjectPtr<WebKitURISchemeResponse> response =
        GObjectPtr<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(empty.get(), 0));
    webkit_uri_scheme_response_set_status(response.get(), status, nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), "text/plain");
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    if (origin) soup_message_headers_append(headers, "Access-Control-Allow-Origin", origin->c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes them
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace veltrin::webview
