#pragma once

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

}  // namespace veltrin::webview
