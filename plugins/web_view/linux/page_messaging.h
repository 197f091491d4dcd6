#pragma once

#include <cstddef>

namespace veltrin::webview {

// Pages post with window.chrome.webview.postMessage(value). The page's own world only turns
// the value into JSON and hands it, as a DOM event, to a script in an isolated world of ours;
// that script adds the document's origin as it sees it (its window.origin, which page script
// cannot reach or redefine, and which is "null" for sandboxed and opaque documents) and posts
// both to the handler registered in that world alone. A frame of another origin posts with its
// own origin: it cannot reach a document of another origin to post in its name. The page's
// postMessage returns a promise that resolves once the application has taken the message, so a
// page sending a long download in pieces can wait for each (WebView2's returns nothing).
inline constexpr const char* kIsolatedWorld = "veltrin-web-view";
inline constexpr const char* kMessageHandler = "veltrinWebViewMessage";

const char* pageWorldScript();
const char* isolatedWorldScript();

// What the isolated script posts: an object with the page's value as JSON text ("json"), the
// document's origin ("origin") and address ("url"), and, when the value's long "content" text
// was sent beside the JSON (which then holds "" in its place), that text ("content"); when the
// value's "data" is a Uint8Array, its bytes as a text of one character per byte ("bytes"; the
// web view carries typed arrays as plain objects, but such a text one byte a character), and
// the JSON holds "" for it. The
// page's postMessage says that it takes bytes (its property "takesBytes" is true), so the
// download bridge, shared with an edition whose channel takes JSON only, sends bytes only here.
inline constexpr const char* kPostedJson = "json";
inline constexpr const char* kPostedOrigin = "origin";
inline constexpr const char* kPostedUrl = "url";
inline constexpr const char* kPostedContent = "content";
inline constexpr const char* kPostedBytes = "bytes";
// The key of an upload that got no answer, when its bytes come as a script message after all
// (upload_keys.h).
inline constexpr const char* kPostedKey = "key";

// A value with bytes goes faster another way: the isolated script sends them as the body of a
// POST to this scheme of ours (`<scheme>:message?key=<key>&json=<the JSON>&url=<the address>`),
// which the web view hands over as they are, no text made of them on either side. The request's
// Origin header, which the engine sets and no page script can, names the sender; a request
// without one is refused like a sender the application does not take messages from. The answer
// tells the script it was taken (2xx) or refused (4xx); 503 says the bytes could not be read,
// and the script sends that value and the rest of its document's as script messages. A request
// that gets no answer (a navigation that begins stops a document's requests) is asked again
// with the same key, a few times, and then sent as a script message with that key: each key
// is taken once (upload_keys.h). Messages keep their order across both ways: each waits until
// the ones before it were taken.
inline constexpr const char* kPageBytesScheme = "veltrin-bytes";
// The longest JSON text such a request carries beside its bytes; a longer one goes as a script
// message. The bytes are limited as a script message is (posted_messages.h).
inline constexpr std::size_t kMaxPostedBytesJson = std::size_t{64} * 1024;

}  // namespace veltrin::webview
