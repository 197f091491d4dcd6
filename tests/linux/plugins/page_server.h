#pragma once

// An HTTP server on loopback inside the test process, for pages of the test's own: it answers on
// the GLib main context the test pumps while it waits, so no second process or thread is needed
// and nothing else on the machine is asked for a page.

#include <libsoup/soup.h>

#include <map>
#include <set>
#include <stdexcept>
#include <string>

#include "engine/linux/glib_ptr.h"

namespace veltrin::plugintest {

class PageServer {
public:
    struct Resource {
        std::string contentType;
        std::string body;
        // A Content-Disposition header, for an attachment.
        std::string disposition;
    };

    enum class Scheme { http, https };

    // Over HTTPS the server shows a certificate of its own for 127.0.0.1 (certificate()), made
    // for this run: a web view must be told to trust it.
    explicit PageServer(Scheme scheme = Scheme::http)
        : scheme_(scheme),
          certificate_(scheme == Scheme::https ? runCertificate() : GObjectPtr<GTlsCertificate>()),
          server_(GObjectPtr<SoupServer>::adopt(certificate_
                                                    ? soup_server_new("tls-certificate", certificate_.get(), nullptr)
                                                    : soup_server_new(nullptr, nullptr))) {
        soup_server_add_handler(server_.get(), nullptr, &PageServer::answer, this, nullptr);
        GError* error = nullptr;
        const auto options = static_cast<SoupServerListenOptions>(SOUP_SERVER_LISTEN_IPV4_ONLY |
                                                                  (certificate_ ? SOUP_SERVER_LISTEN_HTTPS : 0));
        if (!soup_server_listen_local(server_.get(), 0, options, &error)) {
            const std::string message = error ? error->message : "no reason given";
            g_clear_error(&error);
            throw std::runtime_error("the test's page server could not listen: " + message);
        }
        GSList* uris = soup_server_get_uris(server_.get());
        port_ = uris ? g_uri_get_port(static_cast<GUri*>(uris->data)) : -1;
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
        if (port_ <= 0) throw std::runtime_error("the test's page server has no port");
    }
    ~PageServer() { soup_server_disconnect(server_.get()); }
    PageServer(const PageServer&) = delete;
    PageServer& operator=(const PageServer&) = delete;

    void page(const std::string& path, std::string html) { resources_[path] = {"text/html", std::move(html), {}}; }
    void resource(const std::string& path, Resource resource) { resources_[path] = std::move(resource); }
    // Answered "204 No Content": a navigation there ends and leaves the page where it was.
    void noContent(const std::string& path) { noContent_.insert(path); }
    // "http://127.0.0.1:<port>" (or https), as the pages' origin.
    std::string origin() const {
        return std::string(scheme_ == Scheme::https ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
    }
    GTlsCertificate* certificate() const { return certificate_.get(); }
    std::string url(const std::string& path) const { return origin() + path; }
    int requests(const std::string& path) const {
        auto it = requests_.find(path);
        return it == requests_.end() ? 0 : it->second;
    }

private:
    // A self-signed certificate for 127.0.0.1 and its key, made by openssl for this run.
    static GObjectPtr<GTlsCertificate> runCertificate() {
        gchar* out = nullptr;
        gint status = 0;
        GError* error = nullptr;
        const char* command =
            "openssl req -x509 -newkey rsa:2048 -nodes -keyout /dev/stdout -out /dev/stdout -days 1 "
            "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1";
        if (!g_spawn_command_line_sync(command, &out, nullptr, &status, &error) || status != 0) {
            g_clear_error(&error);
            g_free(out);
            throw std::runtime_error("openssl could not make the test server's certificate");
        }
        GTlsCertificate* made = g_tls_certificate_new_from_pem(out, -1, &error);
        g_free(out);
        if (!made) {
            const std::string message = error ? error->message : "no reason given";
            g_clear_error(&error);
            throw std::runtime_error("the test server's certificate is unusable: " + message);
        }
        return GObjectPtr<GTlsCertificate>::adopt(made);
    }

    static void answer(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
        auto* self = static_cast<PageServer*>(data);
        ++self->requests_[path];
        if (self->noContent_.count(path)) {
            soup_server_message_set_status(message, SOUP_STATUS_NO_CONTENT, nullptr);
            return;
        }
        auto it = self->resources_.find(path);
        if (it == self->resources_.end()) {
            soup_server_message_set_status(message, SOUP_STATUS_NOT_FOUND, nullptr);
            return;
        }
        const Resource& found = it->second;
        SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
        // Every reload and every return is a request the test can count.
        soup_message_headers_append(headers, "Cache-Control", "no-store");
        if (!found.disposition.empty())
            soup_message_headers_append(headers, "Content-Disposition", found.disposition.c_str());
        soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
        soup_server_message_set_response(message, found.contentType.c_str(), SOUP_MEMORY_COPY, found.body.data(),
                                         found.body.size());
    }

    Scheme scheme_;
    GObjectPtr<GTlsCertificate> certificate_;
    GObjectPtr<SoupServer> server_;
    std::map<std::string, Resource> resources_;
    std::map<std::string, int> requests_;
    std::set<std::string> noContent_;
    int port_ = -1;
};

}  // namespace veltrin::plugintest
