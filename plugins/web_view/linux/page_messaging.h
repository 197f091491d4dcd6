#pragma once

namespace veltrin::webview {

// Pages post with window.chrome.webview.postMessage(value). The page's own world only turns
// the value into JSON and hands it, as a DOM event, to a script in an isolated world of ours;
// that script adds the document's origin as it sees it (its window.origin, which page script
// cannot reach or redefine, and which is "null" for sandboxed and opaque documents) and posts
// both to the handler registered in that world alone. A frame of another origin posts with its
// own origin: it cannot reach a document of another origin to post in its name.
inline constexpr const char* kIsolatedWorld = "veltrin-web-view";
inline constexpr const char* kMessageHandler = "veltrinWebViewMessage";

const char* pageWorldScript();
const char* isolatedWorldScript();

// What the isolated script posts: an object with the page's value as JSON text ("json") and
// the document's origin ("origin").
inline constexpr const char* kPostedJson = "json";
inline constexpr const char* kPostedOrigin = "origin";
inline constexpr const char* kPostedUrl = "url";

}  // namespace veltrin::webview
