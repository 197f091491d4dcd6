/*
 * Supplies the two scripts that carry a page's posted values to the application. The page script
 * turns a value into JSON and dispatches DOM events on the document, with long text and bytes in
 * events of their own just before the message event. The isolated script listens on the same
 * document, joins those parts with the sender's origin and address, and sends the result as a
 * script message or, for bytes, as a request's body where it can. It reports back with an event
 * that settles the oldest waiting promise in the page. Both scripts spell the event names out, so
 * they must change together.
 */
#include "web_view/linux/page_messaging.h"

#include <string>

#include "web_view/posted_messages.h"

namespace veltrin::webview {

// The side events have to be dispatched before the message event, because the isolated script
// attaches what it holds to the next message. For {name: 'a', content: <70000 characters>} the
// content event carries the text and the message event carries {"name":"a","content":""}; a text
// of 65535 characters would stay in the JSON. The replacer compares `this` with the posted value,
// so a nested "content" or "data" keeps its own value. Properties with a getter are left to
// stringify, which avoids running the getter twice. A Uint8Array showing 4 bytes of a 1 MB buffer
// is sliced first, so 4 bytes cross.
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
  var ErrorType = Error;
  var shift = Array.prototype.shift;
  var push = Array.prototype.push;
  // Settles each message's promise once the application has taken it, in the order posted: it
  // fails with the reason when the message could not be sent (its file could not be read).
  var waiting = [];
  listen.call(target, 'veltrin-web-view-taken', function (event) {
    var settle = shift.call(waiting);
    if (!settle) return;
    var failure = event.detail;
    if (typeof failure === 'string' && failure !== '') settle.reject(new ErrorType(failure));
    else settle.resolve();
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
  var blobPrototype = window.Blob ? Blob.prototype : null;
  var filePrototype = window.File ? File.prototype : null;
  // A plain object's own "data" that is a Uint8Array crosses as bytes, beside the JSON: a
  // download's piece is neither encoded as text nor parsed on its way. A Blob (or File) there
  // crosses as it is, without its bytes, and is read on the other side: a piece of a file is then
  // copied out of the Blob once, not once per world.
  function bytesAside(value) {
    if (typeof value !== 'object' || value === null || getPrototypeOf(value) !== plainObject) return null;
    if ('toJSON' in value) return null;
    var entry = getOwnPropertyDescriptor(value, 'data');
    if (!entry || !entry.enumerable || !('value' in entry)) return null;
    var bytes = entry.value;
    if (typeof bytes !== 'object' || bytes === null) return null;
    var prototype = getPrototypeOf(bytes);
    if (prototype !== null && (prototype === blobPrototype || prototype === filePrototype)) return bytes;
    if (prototype !== bytesPrototype) return null;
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
    return new PromiseType(function (resolve, reject) {
      push.call(waiting, { resolve: resolve, reject: reject });
    });
  }
  var chrome = window.chrome;
  if (typeof chrome !== 'object' || chrome === null) {
    chrome = {};
    window.chrome = chrome;
  }
  if (typeof chrome.webview !== 'object' || chrome.webview === null) chrome.webview = {};
  // Tells the download bridge that a piece may go as bytes here, or as the Blob it is read from.
  Object.defineProperty(postMessage, 'takesBytes', { value: true });
  Object.defineProperty(postMessage, 'takesBlobs', { value: true });
  chrome.webview.postMessage = postMessage;
})();)js";
}

// The side listeners hold the long text and bytes until the message event claims and clears them;
// this works because DOM dispatch is synchronous. A message without bytes goes at once while
// nothing is queued, and its reply becomes `before`, so bytes posted next wait for it. If A has
// bytes and B has none, B finds `queued` at 1 and waits until A is read and sent. inTurn swallows
// a step's failure, since a rejected `before` would skip the steps behind it. A message taken on
// must end in exactly one taken(), because the page matches answers to promises by position alone.
const char* isolatedWorldScript() {
    // Joined from pieces because a raw string cannot take in C++ values: kMaxPostedBytesJson
    // becomes `var MAX_JSON = 65536;`, so JSON of 65536 units may still go with a request and
    // 65537 may not. An unanswered request is repeated after 0, 100 and 500 ms, four tries in all;
    // a 5xx answer is not repeated. Either outcome clears `uploads` for the rest of the document.
    // byteText cuts 20000 bytes into 8192, 8192 and 3616, as one call takes a limited number of
    // arguments. release has to follow the send, because retries and byteText read the same
    // buffer.
    static const std::string script = std::string(R"js((function () {
  'use strict';
  var handler = window.webkit.messageHandlers.veltrinWebViewMessage;
  var content = null;
  var bytes = null;
  // The long text of the message that comes next, sent beside its JSON.
  document.addEventListener('veltrin-web-view-content', function (event) {
    content = typeof event.detail === 'string' ? event.detail : null;
  }, true);
  // Its bytes: the page's Uint8Array, copied into this world as it crossed, or a Blob to read
  // them from.
  document.addEventListener('veltrin-web-view-bytes', function (event) {
    bytes = event.detail instanceof Uint8Array || event.detail instanceof Blob ? event.detail : null;
  }, true);
  // The web view carries a script message's typed arrays and buffers to the application as
  // plain objects (one entry per byte), but a text whose characters are all below U+0100 as one
  // byte per character: where bytes cannot go as a request's body they go as such a text, made
  // here a stretch at a time.
  var fromCharCode = String.fromCharCode;
  var STRETCH = 8192;
  function byteText(view) {
    var parts = [];
    for (var at = 0; at < view.length; at += STRETCH)
      parts.push(fromCharCode.apply(null, view.subarray(at, Math.min(view.length, at + STRETCH))));
    return parts.join('');
  }
  // The engine's own PDF viewer is a frame of an origin of its own inside the document of the
  // PDF it shows: what it saves is that PDF, and that document's origin speaks for it.
  function senderOrigin() {
    var origin = String(window.origin);
    if (origin === 'webkit-pdfjs-viewer://pdfjs' && location.ancestorOrigins && location.ancestorOrigins.length)
      return String(location.ancestorOrigins[0]);
    return origin;
  }
  // Tells the page that a message was taken (or refused), in the order they came; `failure`,
  // why it could not be sent at all.
  function taken(failure) {
    document.dispatchEvent(new CustomEvent('veltrin-web-view-taken', { detail: failure || '' }));
  }
  function postScriptMessage(posted) {
    var reply;
    try {
      reply = handler.postMessage(posted);
    } catch (error) {
      taken();
      throw error;
    }
    if (reply && typeof reply.then === 'function') return reply.then(function () {
      taken();
    }, function () {
      taken();
    });
    taken();
    return null;
  }
  var later = window.setTimeout;
  function pause(ms) {
    return new Promise(function (resume) {
      later(resume, ms);
    });
  }
  // The most bytes a message may carry: more is refused unread, so a larger Blob is read only as
  // far as it takes to tell.
  var MAX_BYTES = )js") + std::to_string(static_cast<long>(kMaxMessageUnits)) +
                                      R"js(;
  // A navigation of the page that ends without leaving it (a link to a server's file) stops the
  // reads under way at its start; the Blob is still there, so it is read again a few times.
  var READ_RETRIES_MS = [100, 400, 1600];
  function bytesOf(data, attempt) {
    if (data instanceof Uint8Array) return Promise.resolve(data);
    var part = data.size > MAX_BYTES ? data.slice(0, MAX_BYTES + 1) : data;
    return part.arrayBuffer().then(function (buffer) {
      return new Uint8Array(buffer);
    }, function (error) {
      attempt = attempt || 0;
      if (attempt >= READ_RETRIES_MS.length) throw error;
      return pause(READ_RETRIES_MS[attempt]).then(function () {
        return bytesOf(data, attempt + 1);
      });
    });
  }
  // A buffer read from a Blob is this world's alone. Once its bytes are sent on it is detached,
  // which frees it at once: the collector does not run while a file crosses in pieces, and each
  // piece left to it would keep the whole file in the web process until it did.
  var detach = ArrayBuffer.prototype.transfer;
  function release(read, from) {
    if (read === null || read === from || typeof detach !== 'function') return;
    try {
      detach.call(read.buffer, 0);
    } catch (detached) {
      // Already gone: nothing to free.
    }
  }
  // Bytes go as a request's body where the request names the sender as we would: its Origin is
  // the document's, which the PDF viewer's frame is not.
  var send = typeof window.fetch === 'function' ? window.fetch.bind(window) : null;
  var uploads = send !== null && senderOrigin() === String(window.origin);
  var MAX_JSON = )js" + std::to_string(kMaxPostedBytesJson) +
                                      R"js(;
  var ADDRESS = ')js" + kPageBytesScheme +
                                      R"js(:message?key=';
  // Each upload's key: this document's (random, so no two documents share one) and a count.
  var documentKey = '';
  var random = new Uint32Array(4);
  window.crypto.getRandomValues(random);
  for (var i = 0; i < random.length; i++) documentKey += random[i].toString(36);
  var uploadCount = 0;
  // An upload without an answer is asked again after these pauses, then sent the other way.
  var RETRIES_MS = [0, 100, 500];
  function upload(posted, data) {
    var key = documentKey + '-' + (++uploadCount).toString(36);
    var address = ADDRESS + key + '&json=' + encodeURIComponent(posted.json) + '&url=' + encodeURIComponent(posted.url);
    function attempt(retry) {
      // One that failed before this one's turn came is not tried at all.
      if (!uploads) return Promise.resolve('not sent');
      return send(address, { method: 'POST', body: data, cache: 'no-store', credentials: 'omit', redirect: 'error' })
        .then(function (response) {
          // Taken, or refused by the application's side: either way it was heard.
          return response.status >= 200 && response.status < 500 ? 'heard' : 'unreadable';
        }, function () {
          if (retry >= RETRIES_MS.length) return 'no answer';
          return pause(RETRIES_MS[retry]).then(function () {
            return attempt(retry + 1);
          });
        });
    }
    return attempt(0).then(function (outcome) {
      if (outcome === 'heard') return taken();
      uploads = false;
      posted.bytes = byteText(data);
      posted.key = key;
      return postScriptMessage(posted);
    });
  }
  // Messages reach the application in the order posted: while a request carries bytes, what
  // comes after waits in turn, each until the one before was taken.
  var before = Promise.resolve();
  var queued = 0;
  function ignore() {}
  function inTurn(step) {
    queued++;
    before = before.then(step).then(null, ignore).then(function () {
      queued--;
    });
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
    if (asideBytes !== null) {
      // As a request's body where it can go so; otherwise as a text of its bytes.
      var asBody = aside === null && posted.json.length <= MAX_JSON;
      inTurn(function () {
        var read = null;
        return bytesOf(asideBytes).then(function (data) {
          read = data;
          if (asBody && uploads) return upload(posted, data);
          posted.bytes = byteText(data);
          return postScriptMessage(posted);
        }, function (error) {
          taken('the file could not be read: ' + (error && error.message ? error.message : String(error)));
        }).then(function () {
          release(read, asideBytes);
        }, function (error) {
          release(read, asideBytes);
          throw error;
        });
      });
      return;
    }
    if (queued > 0) {
      inTurn(function () {
        return postScriptMessage(posted);
      });
      return;
    }
    var reply = postScriptMessage(posted);
    if (reply) before = reply.then(null, ignore);
  }, true);
})();)js";
    // The pointer belongs to the static string, which is built on the first call and not changed
    // afterwards, so a caller may keep it but must not free it; with a local string it would
    // dangle. The script writes out names that C++ holds as constants: veltrinWebViewMessage has
    // to equal kMessageHandler, and json, origin, url, content, bytes and key have to equal the
    // kPosted constants, or a reader using those constants would miss the fields. The handler is
    // looked up once, as the script starts, so it has to be registered in the isolated world
    // before then.
    return script.c_str();
}

}  // namespace veltrin::webview
