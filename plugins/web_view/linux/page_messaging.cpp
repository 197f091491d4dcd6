#include "web_view/linux/page_messaging.h"

namespace veltrin::webview {

const char* pageWorldScript() {
    // Runs first in every document of every frame, before the page's scripts and before the
    // scripts the application adds. The functions it uses are taken now, so a page that later
    // replaces JSON.stringify or dispatchEvent cannot break or redirect its own messages.
    return R"js((function () {
  'use strict';
  var stringify = JSON.stringify;
  var dispatch = EventTarget.prototype.dispatchEvent;
  var MessageEvent = CustomEvent;
  var target = document;
  function postMessage(value) {
    var text = stringify(value);
    dispatch.call(target, new MessageEvent('veltrin-web-view-message', { detail: String(text) }));
  }
  var chrome = window.chrome;
  if (typeof chrome !== 'object' || chrome === null) {
    chrome = {};
    window.chrome = chrome;
  }
  if (typeof chrome.webview !== 'object' || chrome.webview === null) chrome.webview = {};
  chrome.webview.postMessage = postMessage;
})();)js";
}

const char* isolatedWorldScript() {
    return R"js((function () {
  'use strict';
  var handler = window.webkit.messageHandlers.veltrinWebViewMessage;
  document.addEventListener('veltrin-web-view-message', function (event) {
    if (typeof event.detail !== 'string') return;
    // An object, not JSON of JSON: a download of tens of megabytes is escaped only once.
    handler.postMessage({ json: event.detail, origin: String(window.origin), url: String(location.href) });
  }, true);
})();)js";
}

}  // namespace veltrin::webview
