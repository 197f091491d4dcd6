// The Linux web view over its channel with a real WebKitGTK view in the fixture's window and
// pages the test serves itself: what the calls decode, what the event channels carry and in
// which order, and which view's channels they arrive on.
#include <webkit2/webkit2.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "page_server.h"
#include "plugin_channel_fixture.h"
#include "plugin_names.h"
#include "test_environment.h"
#include "web_view/linux/web_view_plugin.h"
#include "web_view_contract.h"

using veltrin::ChannelError;
using veltrin::Json;
using veltrin::plugintest::PageServer;
using veltrin::plugintest::PluginChannel;
namespace names = veltrin::plugins;
namespace methods = veltrin::plugins::web_view_methods;
namespace events = veltrin::plugins::web_view_events;

namespace {

// An error event as the listener records it: {"error": code}.
Json errorEvent(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ChannelError& e) {
        return Json{{"error", e.code()}};
    } catch (const std::exception& e) {
        return Json{{"exception", e.what()}};
    }
}

// A page that posts {page: name} once it is shown, however it came to be shown.
std::string reportingPage(const std::string& name) {
    return "<!doctype html><title>" + name +
           "</title><script>addEventListener('pageshow', function () { "
           "window.chrome.webview.postMessage({ page: '" +
           name + "' }); });</script>";
}

class WebViewChannel : public PluginChannel {
protected:
    void SetUp() override {
        PluginChannel::SetUp();
        registrar_.makeWindow();
        WebViewPluginRegister(&registrar_);
    }
    ~WebViewChannel() override {
        for (auto& subscription : subscriptions_) subscription.cancel();
    }

    std::string callView(const char* method, Json arguments) {
        return call(names::kWebViewChannel, method, std::move(arguments));
    }
    // A created and initialised view.
    int started() {
        const int id = value(names::kWebViewChannel, methods::kCreate)["viewId"].get<int>();
        EXPECT_EQ(callView(methods::kInitialize, {{"viewId", id}}), "value:null") << lastMessage_;
        return id;
    }
    WebKitWebView* nativeView(int id) const {
        auto it = registrar_.addedViews().find(id);
        return it == registrar_.addedViews().end() ? nullptr : WEBKIT_WEB_VIEW(it->second);
    }
    // Every event of one of the view's event channels as it arrives (an error as errorEvent).
    // `skipKind`: events of this kind are left out (a download's progress, which comes as often
    // as the machine's pace makes it).
    const std::vector<Json>& listen(int id, const char* event, std::string skipKind = {}) {
        const std::string channel = names::webViewEventChannel(id, event);
        auto& into = events_[channel];
        subscriptions_.push_back(registry_.events(channel).listen(
            [&into, skipKind](Json e) {
                if (!skipKind.empty() && e.is_object() && e.value("kind", std::string()) == skipKind) return;
                into.push_back(std::move(e));
            },
            [&into](std::exception_ptr e) { into.push_back(errorEvent(e)); }));
        return into;
    }
    bool received(const std::vector<Json>& events, std::size_t count) {
        return pumpUntil([&] { return events.size() >= count; });
    }
    // Loads an address and waits for the page to report itself and the load to complete.
    void loadAndWait(int id, const std::string& url, const std::vector<Json>& messages,
                     const std::vector<Json>& states) {
        const std::size_t messageCount = messages.size() + 1, stateCount = states.size() + 3;
        EXPECT_EQ(callView(methods::kLoadUrl, {{"viewId", id}, {"url", url}}), "value:null") << lastMessage_;
        EXPECT_TRUE(received(messages, messageCount)) << url << " posted nothing";
        EXPECT_TRUE(received(states, stateCount)) << url << " did not complete";
    }

    PageServer server_;
    std::map<std::string, std::vector<Json>> events_;
    std::vector<veltrin::Subscription> subscriptions_;
};

// Each navigation, the application's own and the history's, is "loading", "committed" then
// "navigationCompleted", and the page that posts afterwards is the one navigated to.
TEST_F(WebViewChannel, NavigationsGoWhereAskedAndReportLoadingThenCompleted) {
    server_.page("/one", reportingPage("one"));
    server_.page("/two", reportingPage("two"));
    const int id = started();
    ASSERT_NE(nativeView(id), nullptr) << "the native view was not added as platform view " << id;
    const auto& messages = listen(id, events::kMessages);
    const auto& states = listen(id, events::kLoadingState);

    loadAndWait(id, server_.url("/one"), messages, states);
    loadAndWait(id, server_.url("/two"), messages, states);
    EXPECT_EQ(callView(methods::kGoBack, {{"viewId", id}}), "value:null");
    ASSERT_TRUE(received(messages, 3) && received(states, 9)) << "going back showed no page";
    const int requestsBeforeReload = server_.requests("/one");
    EXPECT_EQ(callView(methods::kReload, {{"viewId", id}}), "value:null");
    ASSERT_TRUE(received(messages, 4) && received(states, 12)) << "the reload showed no page";
    // The reload asked the server again rather than showing a copy.
    EXPECT_EQ(server_.requests("/one"), requestsBeforeReload + 1);

    struct Shown {
        const char* page;
        const char* path;
    };
    const Shown shown[] = {{"one", "/one"}, {"two", "/two"}, {"one", "/one"}, {"one", "/one"}};
    ASSERT_EQ(messages.size(), std::size(shown));
    for (std::size_t i = 0; i < messages.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(messages[i]["data"], Json({{"page", shown[i].page}}));
        EXPECT_EQ(messages[i]["url"], server_.url(shown[i].path));
    }
    std::vector<Json> expected;
    for (int navigation = 0; navigation < 4; ++navigation)
        expected.insert(expected.end(), {"loading", "committed", "navigationCompleted"});
    EXPECT_EQ(states, expected);
}

// Whatever the page posts arrives as its value, in the order posted, with the sender's origin
// and address; a value that is no JSON is an error event in its place, and the ones after it
// still come.
TEST_F(WebViewChannel, PostedValuesArriveInOrderWithTheirOriginAndAddress) {
    const std::string longText = std::string(70000, 'x') + "\xC3\xA9" + std::string(1, '\0') + "end";
    server_.page("/values", R"(<!doctype html><script>
      var post = window.chrome.webview.postMessage;
      post({ type: 'download', fileName: 'orders.csv', content: 'x'.repeat(70000) + '\u00e9\u0000end' });
      post([1, 'two', null, true, { nested: { deep: [1.5, -3] } }]);
      post('text with \u00e9 and \ud83d\ude00');
      post(42);
      post(undefined);
      post({ after: 'the error' });
    </script>)");
    const int id = started();
    const auto& messages = listen(id, events::kMessages);
    EXPECT_EQ(callView(methods::kLoadUrl, {{"viewId", id}, {"url", server_.url("/values")}}), "value:null");
    ASSERT_TRUE(received(messages, 6)) << messages.size() << " of 6 arrived";

    const Json expected[] = {
        {{"type", "download"}, {"fileName", "orders.csv"}, {"content", longText}},
        Json::array({1, "two", nullptr, true, {{"nested", {{"deep", {1.5, -3}}}}}}),
        "text with \xC3\xA9 and \xF0\x9F\x98\x80",
        42,
        {{"error", "invalid-message"}},
        {{"after", "the error"}},
    };
    ASSERT_EQ(messages.size(), std::size(expected));
    for (std::size_t i = 0; i < messages.size(); ++i) {
        SCOPED_TRACE(i);
        if (expected[i].contains("error")) {
            EXPECT_EQ(messages[i], expected[i]);
            continue;
        }
        EXPECT_EQ(messages[i]["data"], expected[i]);
        EXPECT_EQ(messages[i]["origin"], server_.origin());
        EXPECT_EQ(messages[i]["url"], server_.url("/values"));
    }
}

// A Uint8Array under a plain object's "data" arrives as the same bytes, a binary value, never
// text: all 256 byte values, a view into a larger buffer (its own bytes only), an empty one; a
// Blob there arrives as its bytes. Other typed arrays are plain JSON as before, and bytes beyond
// the size limit are refused unread.
// Everything arrives in the order posted, whether the bytes go as requests' bodies (the fast
// way) or, where those cannot be read, as script messages.
TEST_F(WebViewChannel, PostedBytesArriveAsTheSameBytes) {
    server_.page("/bytes", R"(<!doctype html><script>
      var post = window.chrome.webview.postMessage;
      var all = new Uint8Array(256);
      for (var i = 0; i < 256; i++) all[i] = i;
      post({ takesBytes: post.takesBytes === true });
      post({ type: 'downloadChunk', id: 'a', seq: 0, data: all });
      post({ data: new Uint8Array(all.buffer, 250, 4), after: 'the view' });
      post({ data: new Uint8Array(0) });
      post({ data: new Uint16Array([1, 2]) });
      post({ data: new Uint8Array(9 * 1024 * 1024) });
      post({ data: 'text as before' });
      post({ data: new Uint8Array([7, 0, 255]), text: 'spaces, + and \u00e9 & = ?' });
      post({ data: new Blob([all.subarray(0, 3), all.subarray(253)]), from: 'a Blob' });
      post({ data: new Blob([new Uint8Array(9 * 1024 * 1024)]) });
    </script>)");
    const int id = started();
    static int byteRequests = 0;
    g_signal_connect(nativeView(id), "resource-load-started",
                     G_CALLBACK(+[](WebKitWebView*, WebKitWebResource* resource, WebKitURIRequest*, gpointer) {
                         if (g_str_has_prefix(webkit_web_resource_get_uri(resource), "veltrin-bytes:")) ++byteRequests;
                     }),
                     nullptr);
    const auto& messages = listen(id, events::kMessages);

    std::vector<std::uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
    const Json expected[] = {
        {{"takesBytes", true}},
        {{"type", "downloadChunk"}, {"id", "a"}, {"seq", 0}, {"data", Json::binary(all)}},
        {{"data", Json::binary({250, 251, 252, 253})}, {"after", "the view"}},
        {{"data", Json::binary({})}},
        {{"data", {{"0", 1}, {"1", 2}}}},
        {{"error", events::kMessageTooLarge}},
        {{"data", "text as before"}},
        {{"data", Json::binary({7, 0, 255})}, {"text", "spaces, + and \xC3\xA9 & = ?"}},
        {{"data", Json::binary({0, 1, 2, 253, 254, 255})}, {"from", "a Blob"}},
        {{"error", events::kMessageTooLarge}},
    };
    struct Way {
        const char* name;
        bool requestsReadable;
        int byteRequests;  // one per value with bytes, or the one that failed
    };
    for (const Way way : {Way{"as requests' bodies", true, 7}, Way{"as script messages", false, 1}}) {
        SCOPED_TRACE(way.name);
        if (way.requestsReadable)
            g_unsetenv("VELTRIN_TEST_PAGE_BYTES_UNAVAILABLE");
        else
            g_setenv("VELTRIN_TEST_PAGE_BYTES_UNAVAILABLE", "1", TRUE);
        const std::size_t before = messages.size();
        byteRequests = 0;
        EXPECT_EQ(callView(methods::kLoadUrl, {{"viewId", id}, {"url", server_.url("/bytes")}}), "value:null");
        ASSERT_TRUE(received(messages, before + std::size(expected)))
            << messages.size() - before << " of " << std::size(expected) << " arrived";
        EXPECT_EQ(byteRequests, way.byteRequests);
        for (std::size_t k = before; k < messages.size(); ++k)
            printf("MSG %s\n", messages[k].dump().substr(0, 120).c_str());
        for (std::size_t i = 0; i < std::size(expected); ++i) {
            SCOPED_TRACE(i);
            const Json& message = messages[before + i];
            if (expected[i].contains("error")) {
                EXPECT_EQ(message, expected[i]);
                continue;
            }
            EXPECT_EQ(message["data"], expected[i]);
            EXPECT_EQ(message["origin"], server_.origin());
            EXPECT_EQ(message["url"], server_.url("/bytes"));
            const Json& data = message["data"];
            const bool bytesExpected = expected[i].contains("data") && expected[i].at("data").is_binary();
            EXPECT_EQ(data.contains("data") && data.at("data").is_binary(), bytesExpected);
        }
    }
    g_unsetenv("VELTRIN_TEST_PAGE_BYTES_UNAVAILABLE");
}

// A page served over HTTPS (as the application's is) sends its bytes as request bodies too: the
// web view's scheme counts as secure, so the page's requests to it are not refused as mixed
// content (which would leave the page to retry and then send them the slow way).
TEST_F(WebViewChannel, PostedBytesFromAnHttpsPageCrossAsRequestBodies) {
    PageServer secure(PageServer::Scheme::https);
    secure.page("/secure", R"(<!doctype html><script>
      window.chrome.webview.postMessage({ data: new Uint8Array([1, 2, 3]), over: location.protocol });
    </script>)");
    const int id = started();
    webkit_web_context_allow_tls_certificate_for_host(webkit_web_view_get_context(nativeView(id)), secure.certificate(),
                                                      "127.0.0.1");
    static int byteRequests = 0;
    byteRequests = 0;
    g_signal_connect(nativeView(id), "resource-load-started",
                     G_CALLBACK(+[](WebKitWebView*, WebKitWebResource* resource, WebKitURIRequest*, gpointer) {
                         if (g_str_has_prefix(webkit_web_resource_get_uri(resource), "veltrin-bytes:")) ++byteRequests;
                     }),
                     nullptr);
    const auto& messages = listen(id, events::kMessages);
    EXPECT_EQ(callView(methods::kLoadUrl, {{"viewId", id}, {"url", secure.url("/secure")}}), "value:null");
    ASSERT_TRUE(received(messages, 1)) << "the HTTPS page posted nothing";
    EXPECT_EQ(messages[0]["data"], Json({{"data", Json::binary({1, 2, 3})}, {"over", "https:"}}));
    EXPECT_EQ(messages[0]["origin"], secure.origin());
    EXPECT_EQ(byteRequests, 1) << "the bytes did not go as one request's body";
}

// A navigation that begins stops the page's requests, also one carrying bytes that the
// application may have taken already; a navigation that ends in nothing (204) leaves the page,
// which goes on posting. Every value still arrives exactly once, in the order posted.
TEST_F(WebViewChannel, PostedBytesArriveOnceWhenANavigationStopsTheirRequest) {
    server_.noContent("/nothing");
    server_.page("/pieces", R"(<!doctype html><script>
      var post = window.chrome.webview.postMessage;
      for (var seq = 0; seq < 20; seq++) {
        var piece = new Uint8Array(64 * 1024);
        piece[0] = seq;
        post({ seq: seq, data: piece });
        if (seq === 0 || seq === 10) location.href = '/nothing';
      }
      post({ done: true });
    </script>)");
    const int id = started();
    const auto& messages = listen(id, events::kMessages);
    EXPECT_EQ(callView(methods::kLoadUrl, {{"viewId", id}, {"url", server_.url("/pieces")}}), "value:null");
    ASSERT_TRUE(received(messages, 21)) << messages.size() << " of 21 arrived";
    // Anything sent twice would have come by the time the page's reload is reported.
    const auto& states = listen(id, events::kLoadingState);
    EXPECT_EQ(callView(methods::kReload, {{"viewId", id}}), "value:null");
    ASSERT_TRUE(received(states, 2));
    ASSERT_GE(messages.size(), 21u);
    for (int seq = 0; seq < 20; ++seq) {
        SCOPED_TRACE(seq);
        const Json& data = messages[seq]["data"];
        EXPECT_EQ(data.value("seq", -1), seq);
        ASSERT_TRUE(data.contains("data") && data["data"].is_binary());
        EXPECT_EQ(data["data"].get_binary().size(), 64u * 1024);
        EXPECT_EQ(data["data"].get_binary().at(0), seq);
    }
    EXPECT_EQ(messages[20]["data"], Json({{"done", true}}));
    EXPECT_GE(server_.requests("/nothing"), 1);
}

// The scheme that carries bytes takes them only as the view's messages are taken: from a
// document of an origin the application takes messages from, named by the engine. A frame of
// another origin is refused, and so is a page's own request that names no sender ("no-cors"),
// each before anything of it is read; a request of a trusted page itself is its message, and
// a request that posts nothing is answered and dropped.
TEST_F(WebViewChannel, PostedBytesComeOnlyFromTheSendersTheApplicationTakes) {
    const std::string frameOrigin = "http://localhost:" + server_.origin().substr(server_.origin().rfind(':') + 1);
    server_.page("/frame", R"(<!doctype html><script>
      window.chrome.webview.postMessage({ fromFrame: true, data: new Uint8Array([1, 2, 3]) });
    </script>)");
    server_.page("/senders", R"(<!doctype html><iframe id="frame"></iframe><script>
      var address = 'veltrin-bytes:message?json=' + encodeURIComponent('{"direct":true,"data":""}');
      fetch(address, { method: 'GET' }).catch(function () {}).then(function () {
        return fetch(address, { method: 'POST', mode: 'no-cors', body: new Uint8Array([4]) });
      }).catch(function () {}).then(function () {
        return fetch(address + '&url=direct', { method: 'POST', body: new Uint8Array([5, 6]) });
      }).then(function (answer) {
        window.chrome.webview.postMessage({ directStatus: answer.status });
        document.getElementById('frame').src = 'http://localhost:' + location.port + '/frame';
      });
    </script>)");
    const int id = started();
    EXPECT_EQ(callView(methods::kSetTrustedOrigins, {{"viewId", id}, {"origins", {server_.origin()}}}), "value:null");
    std::vector<Json> seen;
    subscriptions_.push_back(
        registry_.events(names::webViewEventChannel(id, events::kMessages))
            .listen([&seen](Json e) { seen.push_back(std::move(e)); },
                    [&seen](std::exception_ptr e) {
                        try {
                            std::rethrow_exception(e);
                        } catch (const ChannelError& refused) {
                            seen.push_back({{"error", refused.code()}, {"origin", refused.what()}});
                        }
                    }));
    EXPECT_EQ(callView(methods::kLoadUrl, {{"viewId", id}, {"url", server_.url("/senders")}}), "value:null");
    ASSERT_TRUE(received(seen, 4)) << seen.size() << " of 4 arrived";
    const Json expected[] = {
        {{"error", events::kUntrustedSender}, {"origin", "null"}},
        {{"data", {{"direct", true}, {"data", Json::binary({5, 6})}}}, {"origin", server_.origin()}, {"url", "direct"}},
        {{"data", {{"directStatus", 200}}}, {"origin", server_.origin()}, {"url", server_.url("/senders")}},
        {{"error", events::kUntrustedSender}, {"origin", frameOrigin}},
    };
    ASSERT_EQ(seen.size(), std::size(expected));
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], expected[i]) << i;
}

// The application's scripts run in every document in the order they were added, before the
// page's own, and each is answered with an id of its own.
TEST_F(WebViewChannel, DocumentScriptsRunInOrderBeforeThePage) {
    server_.page("/order", R"(<!doctype html><script>
      window.chrome.webview.postMessage({ order: (window.testOrder || ['none']).concat(['page']) });
    </script>)");
    const int id = started();
    const auto& messages = listen(id, events::kMessages);
    const Json first = value(names::kWebViewChannel, methods::kAddScriptToExecuteOnDocumentCreated,
                             {{"viewId", id}, {"script", "window.testOrder = ['first'];"}});
    const Json second = value(names::kWebViewChannel, methods::kAddScriptToExecuteOnDocumentCreated,
                              {{"viewId", id}, {"script", "window.testOrder.push('second');"}});
    ASSERT_TRUE(first.contains("id") && second.contains("id"));
    EXPECT_NE(first["id"], second["id"]);

    const auto& states = listen(id, events::kLoadingState);
    loadAndWait(id, server_.url("/order"), messages, states);
    EXPECT_EQ(callView(methods::kReload, {{"viewId", id}}), "value:null");
    ASSERT_TRUE(received(messages, 2));
    for (const Json& message : messages) EXPECT_EQ(message["data"]["order"], Json({"first", "second", "page"}));
}

// Two views at once: each one's events arrive on its own channels only, and disposing one
// leaves the other working.
TEST_F(WebViewChannel, EachViewsEventsArriveOnItsOwnChannels) {
    server_.page("/a", reportingPage("a"));
    server_.page("/b", reportingPage("b"));
    const int a = started(), b = started();
    ASSERT_NE(a, b);
    ASSERT_NE(nativeView(a), nullptr);
    ASSERT_NE(nativeView(b), nullptr);
    EXPECT_NE(nativeView(a), nativeView(b));
    const auto& messagesA = listen(a, events::kMessages);
    const auto& messagesB = listen(b, events::kMessages);
    const auto& statesA = listen(a, events::kLoadingState);
    const auto& statesB = listen(b, events::kLoadingState);

    // Both at once, so that their events interleave.
    EXPECT_EQ(callView(methods::kLoadUrl, {{"viewId", a}, {"url", server_.url("/a")}}), "value:null");
    EXPECT_EQ(callView(methods::kLoadUrl, {{"viewId", b}, {"url", server_.url("/b")}}), "value:null");
    ASSERT_TRUE(received(messagesA, 1) && received(messagesB, 1) && received(statesA, 3) && received(statesB, 3));
    EXPECT_EQ(messagesA.at(0)["data"], Json({{"page", "a"}}));
    EXPECT_EQ(messagesB.at(0)["data"], Json({{"page", "b"}}));

    EXPECT_EQ(callView(methods::kDispose, {{"viewId", a}}), "value:null");
    EXPECT_EQ(nativeView(a), nullptr) << "the disposed view is still in the window";
    EXPECT_EQ(callView(methods::kReload, {{"viewId", a}}), "error:unknown-view");
    // The other view's reload, reported in full, is the sign that anything the disposed one
    // might still have sent would have arrived by now.
    loadAndWait(b, server_.url("/b"), messagesB, statesB);
    EXPECT_EQ(messagesA.size(), 1u);
    EXPECT_EQ(statesA, std::vector<Json>({"loading", "committed", "navigationCompleted"}));
    EXPECT_EQ(statesB, std::vector<Json>({"loading", "committed", "navigationCompleted", "loading", "committed",
                                          "navigationCompleted"}));
}

// What the calls carry reaches the native view: the zoom factor and the background colour
// (ARGB); a zoom factor that is no positive number is refused and changes nothing.
// The calls every edition answers alike (web_view_contract.h), here with WebKitGTK views.
TEST_F(WebViewChannel, AnswersEachCallAsEveryEditionDoes) {
    auto run = [this](const std::vector<veltrin::testkit::WebViewContractCase>& cases, int id) {
        veltrin::testkit::runWebViewContract(
            cases, id,
            [this](const std::string& method, Json arguments) { return callView(method.c_str(), arguments); },
            [](const std::string& what, const std::string& outcome, const std::string& expected) {
                ADD_FAILURE() << what << ": " << outcome << ", not " << expected;
            });
    };
    const int created = value(names::kWebViewChannel, methods::kCreate)["viewId"].get<int>();
    run(veltrin::testkit::webViewContractBeforeTheStart(), created);
    run(veltrin::testkit::webViewContractOnAStartedView(), started());
    run(veltrin::testkit::webViewContractWithoutAView(), 999);
}

TEST_F(WebViewChannel, ZoomAndBackgroundReachTheNativeView) {
    const int id = started();
    WebKitWebView* view = nativeView(id);
    ASSERT_NE(view, nullptr);
    for (const double factor : {1.5, 0.75, 2.0}) {
        EXPECT_EQ(callView(methods::kSetZoomFactor, {{"viewId", id}, {"factor", factor}}), "value:null");
        EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(view), factor);
    }
    // Refused zooms leave the page as it was.
    EXPECT_EQ(callView(methods::kSetZoomFactor, {{"viewId", id}, {"factor", std::nan("")}}), "error:invalid-argument");
    EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(view), 2.0);

    struct Colour {
        std::uint32_t argb;
        GdkRGBA rgba;
    };
    for (const Colour c :
         {Colour{0xFF002F32u, {0.0, 0x2F / 255.0, 0x32 / 255.0, 1.0}}, Colour{0x00000000u, {0.0, 0.0, 0.0, 0.0}},
          Colour{0xFFFF8000u, {1.0, 0x80 / 255.0, 0.0, 1.0}}}) {
        SCOPED_TRACE(c.argb);
        EXPECT_EQ(callView(methods::kSetBackgroundColor, {{"viewId", id}, {"argb", c.argb}}), "value:null");
        GdkRGBA set{};
        webkit_web_view_get_background_color(view, &set);
        EXPECT_NEAR(set.red, c.rgba.red, 1e-6);
        EXPECT_NEAR(set.green, c.rgba.green, 1e-6);
        EXPECT_NEAR(set.blue, c.rgba.blue, 1e-6);
        EXPECT_NEAR(set.alpha, c.rgba.alpha, 1e-6);
    }
}

// Anchors clicked from page code outside the document become the view's own downloads: each is
// announced with its name, address and page, waits for the application, and ends as finished
// (its bytes at the destination) or, cancelled, as failed.
TEST_F(WebViewChannel, DownloadsWaitForTheirDestinationAndEndFinishedOrFailed) {
    veltrin::testkit::TemporaryDirectory folder("veltrin-web-view-downloads");
    const int id = started();
    const auto& downloads = listen(id, events::kDownloads, "progress");
    // Loads a page that saves one file, and waits for the download to be announced. One page
    // each: a second anchor clicked in the same task replaces the first one's navigation.
    auto announced = [&](const std::string& name, const std::string& bytes) {
        server_.resource("/files/" + name, {"text/csv", bytes, {}});
        const std::string page = "/export-" + name;
        server_.page(page, "<!doctype html><script>var link = document.createElement('a'); link.href = '/files/" +
                               name + "'; link.download = '" + name +
                               "'; link.dispatchEvent(new MouseEvent('click'));</script>");
        const std::size_t before = downloads.size();
        EXPECT_EQ(callView(methods::kLoadUrl, {{"viewId", id}, {"url", server_.url(page)}}), "value:null");
        EXPECT_TRUE(received(downloads, before + 1)) << name << " was not announced";
        const Json event = downloads.size() > before ? downloads[before] : Json::object();
        EXPECT_EQ(event, Json({{"kind", "started"},
                               {"downloadId", event.value("downloadId", -1)},
                               {"suggestedName", name},
                               {"url", server_.url("/files/" + name)},
                               {"origin", server_.origin()},
                               {"pageUrl", server_.url(page)}}));
        return event.value("downloadId", -1);
    };

    const std::string bytes = "order,customer\nSO-10421,Harbour Foods\n";
    const int kept = announced("kept.csv", bytes);
    const auto destination = folder.path() / "kept.csv";
    EXPECT_EQ(callView(methods::kSetDownloadDestination,
                       {{"viewId", id}, {"downloadId", kept}, {"path", destination.string()}}),
              "value:null");
    ASSERT_TRUE(received(downloads, 2));
    EXPECT_EQ(downloads[1], Json({{"kind", "finished"}, {"downloadId", kept}}));
    EXPECT_EQ(veltrin::testkit::readFile(destination), bytes);

    const int dropped = announced("dropped.csv", "never written\n");
    EXPECT_NE(dropped, kept);
    EXPECT_EQ(callView(methods::kCancelDownload, {{"viewId", id}, {"downloadId", dropped}}), "value:null");
    ASSERT_TRUE(received(downloads, 4));
    EXPECT_EQ(downloads[3]["kind"], "failed");
    EXPECT_EQ(downloads[3]["downloadId"], dropped);
    EXPECT_FALSE(downloads[3].value("message", "").empty());
    // Nothing else there: no piece of the cancelled one, no temporary file of the kept one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), std::filesystem::directory_iterator()),
              1);
    // An ended download waits for nothing more.
    for (const int ended : {kept, dropped})
        EXPECT_EQ(callView(methods::kCancelDownload, {{"viewId", id}, {"downloadId", ended}}),
                  "error:unknown-download");
}

}  // namespace

namespace {

// A page with "order" three times, each written differently, that posts what is selected each
// time the selection changes (find selects the active match).
std::string findPage() {
    return "<!doctype html><title>find</title><body><p>Order SO-1 ships today.</p><p>Then order SO-2 waits.</p>"
           "<p>ORDER SO-3 is late.</p><script>"
           "document.addEventListener('selectionchange', function () {"
           "  window.chrome.webview.postMessage({ selected: String(getSelection()) }); });"
           "addEventListener('load', function () { window.chrome.webview.postMessage({ page: 'find' }); });"
           "</script>";
}

}  // namespace

// Find in the page: each search and each move is answered with the count and the active match
// (counted from the moves, wrapping at the ends), and the active match is the one selected.
// Case sensitivity, a text the page lacks, a search replaced before its answer came and a move
// made just before the search ended: only the current search's results arrive.
TEST_F(WebViewChannel, FindCountsTheMatchesAndMovesTheActiveOneRoundThePage) {
    server_.page("/find", findPage());
    const int id = started();
    const auto& messages = listen(id, events::kMessages);
    const auto& states = listen(id, events::kLoadingState);
    const auto& results = listen(id, events::kFindResults);
    loadAndWait(id, server_.url("/find"), messages, states);

    // The text selected last, once it is `expected` (the selection is told after it changed).
    auto selected = [&](const std::string& expected) {
        pumpUntil(
            [&] { return !messages.empty() && messages.back()["data"].value("selected", std::string()) == expected; });
        return messages.back()["data"].value("selected", std::string());
    };
    auto next = [&](const std::string& method, Json arguments) {
        const std::size_t before = results.size();
        arguments["viewId"] = id;
        EXPECT_EQ(callView(method.c_str(), arguments), "value:null") << lastMessage_;
        EXPECT_TRUE(received(results, before + 1)) << method << " " << arguments.dump() << " told nothing";
        return results.size() > before ? results[before] : Json();
    };
    auto found = [](const char* text, int matches, int active) {
        return Json{{"text", text}, {"matches", matches}, {"activeMatch", active}};
    };

    EXPECT_EQ(next(methods::kFind, {{"text", "order"}}), found("order", 3, 1));
    EXPECT_EQ(selected("Order"), "Order");
    struct Move {
        bool forward;
        int active;
        const char* selected;
    };
    for (const Move move : {Move{true, 2, "order"}, Move{true, 3, "ORDER"}, Move{true, 1, "Order"},
                            Move{false, 3, "ORDER"}, Move{false, 2, "order"}}) {
        SCOPED_TRACE(move.active);
        EXPECT_EQ(next(methods::kFindNext, {{"forward", move.forward}}), found("order", 3, move.active));
        EXPECT_EQ(selected(move.selected), move.selected);
    }

    EXPECT_EQ(next(methods::kFind, {{"text", "ORDER"}, {"caseSensitive", true}}), found("ORDER", 1, 1));
    EXPECT_EQ(next(methods::kFindNext, {{"forward", true}}), found("ORDER", 1, 1));
    EXPECT_EQ(next(methods::kFind, {{"text", "invoice"}}), found("invoice", 0, 0));
    EXPECT_EQ(next(methods::kFindNext, {{"forward", false}}), found("invoice", 0, 0));

    // Asked one after another without waiting: the answers to "order" and to the move come
    // after the search they were for was replaced, or ended.
    const std::size_t before = results.size();
    EXPECT_EQ(callView(methods::kFind, {{"viewId", id}, {"text", "order"}}), "value:null");
    EXPECT_EQ(callView(methods::kFindNext, {{"viewId", id}, {"forward", true}}), "value:null");
    EXPECT_EQ(callView(methods::kStopFind, {{"viewId", id}}), "value:null");
    EXPECT_EQ(callView(methods::kFindNext, {{"viewId", id}, {"forward", true}}), "error:invalid-state");
    EXPECT_EQ(callView(methods::kFind, {{"viewId", id}, {"text", "order"}}), "value:null");
    EXPECT_EQ(callView(methods::kFind, {{"viewId", id}, {"text", "SO-"}}), "value:null");
    ASSERT_TRUE(received(results, before + 1));
    EXPECT_EQ(results[before], found("SO-", 3, 1));
    EXPECT_EQ(next(methods::kFindNext, {{"forward", false}}), found("SO-", 3, 3));
    EXPECT_EQ(results.size(), before + 2) << results.back().dump();

    // Stopped, the search is over; the active match stays selected. Asked of the page after the
    // stop, which it handles first.
    EXPECT_EQ(selected("SO-"), "SO-");
    EXPECT_EQ(callView(methods::kStopFind, {{"viewId", id}}), "value:null");
    EXPECT_EQ(callView(methods::kFindNext, {{"viewId", id}, {"forward", true}}), "error:invalid-state");
    // What the find bar offers when it opens: the page's selection, read by the view.
    EXPECT_EQ(callView(methods::kSelectedText, {{"viewId", id}}), R"(value:{"text":"SO-"})");
    webkit_web_view_evaluate_javascript(nativeView(id), "getSelection().removeAllRanges()", -1, nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
    ASSERT_TRUE(pumpUntil([&] {
        return callView(methods::kSelectedText, {{"viewId", id}}) == R"(value:{"text":""})";
    }));
}
