#include "web_view/linux/page_messaging.h"

namespace veltrin::webview {

const char* pageWorldScript() {
    // Runs first in every document of every frame, before the page's scripts and before the
    // scripts the application adds. The functions it uses are taken now, so a page that later
    // replaces JSON.stringify or dispatchEvent cannot break or redirect its own messages.
    //
    // A long "content" text (a download's) goes beside the JSON text, as it is: written into the
    // JSON it would be copied once more in the page and parsed character by character in the
    // application. Only where that gives the very value the JSON text would (a plain object's own
    // text, well-formed, nothing to convert it) does it go aside; the JSON then holds "" for it.
    return R"js((function () {
  'use strict';
  var stringify = JSON.stringify;
  var dispatch = EventTarget.prototype.dispatchEvent;
  var MessageEvent = CustomEvent;
  var getPrototypeOf = Object.getPrototypeOf;
  var getOwnPropertyDescriptor = Object.getOwnPropertyDescriptor;
  var plainObject = Object.prototype;
  var isWellFormed = String.prototype.isWellFormed;
  var target = document;
  var listen = EventTarget.prototype.addEventListener;
  var PromiseType = Promise;
  var shift = Array.prototype.shift;
  var push = Array.prototype.push;
  // Resolves each message's promise once the application has taken it, in the order posted.
  var waiting = [];
  listen.call(target, 'veltrin-web-view-taken', function () {
    var resolve = shift.call(waiting);
    if (resolve) resolve();
  }, true);
  function contentAside(value) {
    if (typeof value !== 'object' || value === null || getPrototypeOf(value) !== plainObject) return null;
    if ('toJSON' in value || typeof isWellFormed !== 'function') return null;
    var entry = getOwnPropertyDescriptor(value, 'content');
    if (!entry || !entry.enumerable || !('value' in entry) || typeof entry.value !== 'string') return null;
    if (entry.value.length < 65536 || !isWellFormed.call(entry.value)) return null;
    return entry.value;
  }
  var bytesPrototype = Uint8Array.prototype;
  var typedArray = getPrototypeOf(bytesPrototype);
  var viewOffset = getOwnPropertyDescriptor(typedArray, 'byteOffset').get;
  var viewLength = getOwnPropertyDescriptor(typedArray, 'byteLength').get;
  var viewBuffer = getOwnPropertyDescriptor(typedArray, 'buffer').get;
  var bufferLength = getOwnPropertyDescriptor(ArrayBuffer.prototype, 'byteLength').get;
  var copyBytes = typedArray.slice;
  // A plain object's own "data" that is a Uint8Array crosses as bytes, beside the JSON: a
  // download's piece is neither encoded as text nor parsed on its way.
  function bytesAside(value) {
    if (typeof value !== 'object' || value === null || getPrototypeOf(value) !== plainObject) return null;
    if ('toJSON' in value) return null;
    var entry = getOwnPropertyDescriptor(value, 'data');
    if (!entry || !entry.enumerable || !('value' in entry)) return null;
    var bytes = entry.value;
    if (typeof bytes !== 'object' || bytes === null || getPrototypeOf(bytes) !== bytesPrototype) return null;
    try {
      // Crossing copies the view's whole buffer: a view into a larger one is copied out first.
      if (viewOffset.call(bytes) !== 0 || viewLength.call(bytes) !== bufferLength.call(viewBuffer.call(bytes)))
        bytes = copyBytes.call(bytes);
    } catch (notBytes) {
      return null;
    }
    return bytes;
  }
  function postMessage(value) {
    var content = contentAside(value);
    var bytes = bytesAside(value);
    var text = content === null && bytes === null ? stringify(value) : stringify(value, function (key, item) {
      if (this !== value) return item;
      if (key === 'content' && content !== null) return '';
      if (key === 'data' && bytes !== null) return '';
      return item;
    });
    if (content !== null) dispatch.call(target, new MessageEvent('veltrin-web-view-content', { detail: content }));
    if (bytes !== null) dispatch.call(target, new MessageEvent('veltrin-web-view-bytes', { detail: bytes }));
    // The isolated script cancels the event it takes on; only then is an answer sure to come.
    var message = new MessageEvent('veltrin-web-view-message', { detail: String(text), cancelable: true });
    if (dispatch.call(target, message)) return undefined;
    return new PromiseType(function (resolve) {
      push.call(waiting, resolve);
    });
  }
  var chrome = window.chrome;
  if (typeof chrome !== 'object' || chrome === null) {
    chrome = {};
    window.chrome = chrome;
  }
  if (typeof chrome.webview !== 'object' || chrome.webview === null) chrome.webview = {};
  // Tells the download bridge that a piece may go as bytes here.
  Object.defineProperty(postMessage, 'takesBytes', { value: true });
  chrome.webview.postMessage = postMessage;
})();)js";
}

const char* isolatedWorldScript() {
    return R"js((function () {
  'use strict';
  var handler = window.webkit.messageHandlers.veltrinWebViewMessage;
  var content = null;
  var bytes = null;
  // The long text of the message that comes next, sent beside its JSON.
  document.addEventListener('veltrin-web-view-content', function (event) {
    content = typeof event.detail === 'string' ? event.detail : null;
  }, true);
  // Its bytes: the page's Uint8Array, copied into this world as it crossed. The web view carries
  // a script message's typed arrays and buffers to the application as plain objects (one entry
  // per byte), but a text whose characters are all below U+0100 as one byte per character: the
  // bytes go as such a text, made here a stretch at a time.
  var fromCharCode = String.fromCharCode;
  var STRETCH = 8192;
  function byteText(view) {
    var parts = [];
    for (var at = 0; at < view.length; at += STRETCH)
      parts.push(fromCharCode.apply(null, view.subarray(at, Math.min(view.length, at + STRETCH))));
    return parts.join('');
  }
  document.addEventListener('veltrin-web-view-bytes', function (event) {
    bytes = event.detail instanceof Uint8Array ? event.detail : null;
  }, true);
  // The engine's own PDF viewer is a frame of an origin of its own inside the document of the
  // PDF it shows: what it saves is that PDF, and that document's origin speaks for it.
  function senderOrigin() {
    var origin = String(window.origin);
    if (origin === 'webkit-pdfjs-viewer://pdfjs' && location.ancestorOrigins && location.ancestorOrigins.length)
      return String(location.ancestorOrigins[0]);
    return origin;
  }
  // Tells the page that a message was taken (or could not be), in the order they came.
  function taken() {
    document.dispatchEvent(new CustomEvent('veltrin-web-view-taken'));
  }
  document.addEventListener('veltrin-web-view-message', function (event) {
    var aside = content;
    var asideBytes = bytes;
    content = null;
    bytes = null;
    if (typeof event.detail !== 'string') return;
    event.preventDefault();
    // An object, not JSON of JSON: a download of tens of megabytes is escaped only once.
    var posted = { json: event.detail, origin: senderOrigin(), url: String(location.href) };
    if (aside !== null) posted.content = aside;
    if (asideBytes !== null) posted.bytes = byteText(asideBytes);
    var reply;
    try {
      reply = handler.postMessage(posted);
    } catch (error) {
      taken();
      throw error;
    }
    if (reply && typeof reply.then === 'function') reply.then(taken, taken);
    else taken();
  }, true);
})();)js";
}

}  // namespace veltrin::webview
