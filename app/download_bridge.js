(function () {
  'use strict';

  // Taken now, before the page's own scripts can replace them.
  var later = window.setTimeout;
  var cancelLater = window.clearTimeout;
  var randomValues = window.crypto && typeof window.crypto.getRandomValues === 'function'
    ? window.crypto.getRandomValues.bind(window.crypto) : null;
  // Where the script engine encodes bytes to Base64 itself, a link's bytes are read once. The
  // way through a blob and a file reader costs the web view two more whole copies of a download.
  var bytesToBase64 = typeof Uint8Array.prototype.toBase64 === 'function' ? Uint8Array.prototype.toBase64 : null;
  var BlobType = window.Blob;
  var blobSlice = BlobType && BlobType.prototype.slice;
  var blobBytes = BlobType && typeof BlobType.prototype.arrayBuffer === 'function' ? BlobType.prototype.arrayBuffer : null;
  var blobSize = BlobType && Object.getOwnPropertyDescriptor(BlobType.prototype, 'size');
  var blobType = BlobType && Object.getOwnPropertyDescriptor(BlobType.prototype, 'type');
  var apply = Reflect.apply;
  var mapGet = Map.prototype.get;
  var mapSet = Map.prototype.set;
  var mapDelete = Map.prototype['delete'];

  // A download's content longer than one piece crosses to the application in pieces: one
  // message of tens of megabytes is copied whole several times on its way and holds up the
  // application's main thread while it is taken in. A piece is a whole number of Base64 groups;
  // at half a MiB of text the application takes one in a few milliseconds, and larger pieces
  // leave more of the file in flight at once.
  var PIECE_CHARS = 512 * 1024;
  var PIECE_BYTES = PIECE_CHARS / 4 * 3;
  // A piece that crosses as bytes: 1 MiB, as much memory as a text piece (two bytes a character);
  // smaller ones cost more round trips to the application and save no memory.
  var BYTE_PIECE = 1024 * 1024;

  function postToHost(value) {
    return window.chrome.webview.postMessage(value);
  }

  // Where the host channel says it takes bytes (the Linux edition's), a piece of a file crosses
  // as the bytes read from it: no Base64 text to make in the page, to carry a third larger, and
  // to decode in the application. WebView2's messages are JSON only: there pieces stay Base64.
  function hostTakesBytes() {
    var channel = window.chrome && window.chrome.webview;
    return !!channel && typeof channel.postMessage === 'function' && channel.postMessage.takesBytes === true;
  }
  // Where it also takes a Blob in their place (the Linux edition's), a piece of a Blob goes as the
  // Blob's slice, read on the host channel's side: the page makes no copy of its own.
  function hostTakesBlobs() {
    return hostTakesBytes() && window.chrome.webview.postMessage.takesBlobs === true;
  }

  function pause() {
    return new Promise(function (resolve) {
      later(resolve, 0);
    });
  }

  var transfers = 0;
  function newTransferId() {
    var text = (++transfers).toString(36) + '-';
    if (randomValues) {
      var random = randomValues(new Uint32Array(4));
      for (var i = 0; i < random.length; i++) text += random[i].toString(16);
    } else {
      text += Math.random().toString(16).slice(2) + Date.now().toString(16);
    }
    return text;
  }

  function base64Bytes(text) {
    var padding = text.length > 0 && text[text.length - 1] === '=' ? (text[text.length - 2] === '=' ? 2 : 1) : 0;
    return Math.floor(text.length / 4) * 3 - padding;
  }

  function utf8Length(text) {
    var length = 0;
    for (var i = 0; i < text.length; i++) {
      var unit = text.charCodeAt(i);
      if (unit < 0x80) length += 1;
      else if (unit < 0x800) length += 2;
      else if (unit >= 0xd800 && unit <= 0xdbff && i + 1 < text.length &&
               text.charCodeAt(i + 1) >= 0xdc00 && text.charCodeAt(i + 1) <= 0xdfff) {
        length += 4;
        i++;
      } else length += 3;  // a lone surrogate becomes U+FFFD, three bytes
    }
    return length;
  }

  // Sends a download as begin, pieces and end, each piece after the host has taken the one
  // before (or, where the host channel does not say, after a moment), so neither the page nor
  // the application is held up for long. `piece(seq)` gives the piece's text, or null after the
  // last one, or a promise of either. The begin goes at once, so a host channel that fails throws
  // to the caller as a whole message would; a failure part way tells the application, which
  // drops what it has.
  function sendInPieces(header, size, piece) {
    var id = newTransferId();
    postToHost({
      type: 'downloadBegin',
      id: id,
      fileName: header.fileName,
      mimeType: header.mimeType,
      encoding: header.encoding,
      size: size
    });
    return sendPieces(id, piece);
  }

  // A host channel whose postMessage returns nothing (WebView2's) answers each piece with a
  // message of its own, {veltrinTaken: {id, seq}}, once it has taken it. A host that never
  // answers is waited for once, briefly; its later pieces follow each other after a pause.
  var TAKEN_WAIT_MS = 1000;
  var TAKEN_LOST_MS = 30000;
  var takenWaits = new Map();
  var answeringHost = null;  // unknown until the first piece's answer comes or does not
  function listenForTaken() {
    var channel = window.chrome && window.chrome.webview;
    if (!channel || typeof channel.addEventListener !== 'function') return false;
    channel.addEventListener('message', function (event) {
      var taken = event && event.data && event.data.veltrinTaken;
      if (!taken || typeof taken !== 'object') return;
      var key = String(taken.id) + ':' + String(taken.seq);
      var resolve = apply(mapGet, takenWaits, [key]);
      if (resolve) resolve(true);
    });
    return true;
  }
  var hearsTaken = null;
  function whenTaken(id, seq) {
    if (hearsTaken === null) hearsTaken = listenForTaken();
    if (!hearsTaken || answeringHost === false) return pause().then(function () { return false; });
    var key = id + ':' + seq;
    return new Promise(function (resolve) {
      // An answer lost on the way holds the download up for a while, never for good.
      var timer = later(function () { resolve(false); }, answeringHost ? TAKEN_LOST_MS : TAKEN_WAIT_MS);
      apply(mapSet, takenWaits, [key, function (answered) {
        cancelLater(timer);
        resolve(answered);
      }]);
    }).then(function (answered) {
      apply(mapDelete, takenWaits, [key]);
      if (answeringHost === null) answeringHost = answered;
      return answered;
    });
  }

  async function sendPieces(id, piece) {
    try {
      for (var seq = 0; ; seq++) {
        var data = await piece(seq);
        if (data === null) break;
        var taken = postToHost({ type: 'downloadChunk', id: id, seq: seq, data: data });
        // Where the host channel tells when a message was taken, the next piece waits for it:
        // pieces sent faster than the application takes them pile up in its main loop.
        if (taken && typeof taken.then === 'function') await taken;
        else await whenTaken(id, seq);
      }
      postToHost({ type: 'downloadEnd', id: id });
    } catch (error) {
      var reason = error && error.message ? String(error.message) : String(error);
      postToHost({ type: 'downloadAbort', id: id, reason: 'The page could not hand the file over (' + reason + ').' });
    }
  }

  function sendTextInPieces(message) {
    var text = message.content;
    var base64 = message.encoding === 'base64';
    var starts = [0];
    return sendInPieces(message, base64 ? base64Bytes(text) : utf8Length(text), function (seq) {
      var start = starts[seq];
      if (start >= text.length) return null;
      var end = Math.min(text.length, start + PIECE_CHARS);
      // Text pieces never part the two halves of a character.
      var last = text.charCodeAt(end - 1);
      if (!base64 && end < text.length && last >= 0xd800 && last <= 0xdbff) end--;
      starts.push(end);
      return text.slice(start, end);
    });
  }

  function sendBytesInPieces(header, bytes) {
    var asBytes = hostTakesBytes();
    header.encoding = asBytes ? 'bytes' : 'base64';
    var piece = asBytes ? BYTE_PIECE : PIECE_BYTES;
    return sendInPieces(header, bytes.length, function (seq) {
      var start = seq * piece;
      if (start >= bytes.length) return null;
      var end = Math.min(bytes.length, start + piece);
      // A copy of the piece alone: a view of the whole file would carry all of it each time.
      return asBytes ? bytes.slice(start, end) : bytesToBase64.call(bytes.subarray(start, end));
    });
  }

  // A piece of a Blob as Base64 text, or as its bytes, read from the Blob alone: the rest of the
  // file stays where the Blob keeps it.
  async function readBlobPieceOnce(blob, start, end, asBytes) {
    var part = blobSlice.call(blob, start, end);
    if (asBytes) return new Uint8Array(await blobBytes.call(part));
    if (bytesToBase64 && blobBytes) {
      var buffer = await blobBytes.call(part);
      return bytesToBase64.call(new Uint8Array(buffer));
    }
    var dataUrl = await readAsDataUrl(part);
    var comma = dataUrl.indexOf(',');
    return comma >= 0 ? dataUrl.slice(comma + 1) : '';
  }

  // A navigation of the page that ends without leaving it (a link to a server's file) stops the
  // reads under way at its start; the Blob is still there, so a piece is read again a few times
  // before the download gives up.
  var READ_RETRIES_MS = [100, 400, 1600];
  async function readBlobPiece(blob, start, end, asBytes) {
    for (var attempt = 0; ; attempt++) {
      try {
        return await readBlobPieceOnce(blob, start, end, asBytes);
      } catch (error) {
        if (attempt >= READ_RETRIES_MS.length) throw error;
        await new Promise(function (resolve) { later(resolve, READ_RETRIES_MS[attempt]); });
      }
    }
  }

  function sendBlobInPieces(header, blob, size) {
    var asBytes = !!blobBytes && hostTakesBytes();
    var asBlobs = !!blobSlice && hostTakesBlobs();
    header.encoding = asBytes ? 'bytes' : 'base64';
    var piece = asBytes ? BYTE_PIECE : PIECE_BYTES;
    return sendInPieces(header, size, function (seq) {
      var start = seq * piece;
      if (start >= size) return null;
      if (asBlobs) return blobSlice.call(blob, start, Math.min(size, start + piece));
      return readBlobPiece(blob, start, Math.min(size, start + piece), asBytes);
    });
  }

  function isLongDownload(message) {
    return typeof message === 'object' && message !== null && message.type === 'download' &&
      typeof message.content === 'string' && message.content.length > PIECE_CHARS;
  }

  // Entry point to the host channel. Renewed on every run so a second registration of this
  // script leaves a working entry point even if the page replaced the earlier one.
  window.NativeDownloads = {
    postMessage: function (message) {
      var payload = message;
      if (typeof message === 'string') {
        try {
          payload = JSON.parse(message);
        } catch (notJson) {
          // Not JSON: the host receives the text itself and reports it as a failed download.
        }
      }
      if (isLongDownload(payload)) {
        sendTextInPieces(payload);
        return;
      }
      postToHost(payload);
    }
  };
  // Marks this entry point as the bridge's own, so the bridge can hand it a message as the value
  // itself: text that this function would only parse again costs a large download two whole
  // copies in the page. A page's own entry point still gets the JSON text.
  Object.defineProperty(window.NativeDownloads.postMessage, 'takesValues', { value: true });

  // A second run in the same document must not add a second listener or banner.
  if (window.__TESSORAN_NATIVE_DOWNLOAD_BRIDGE__) {
    return;
  }
  window.__TESSORAN_NATIVE_DOWNLOAD_BRIDGE__ = true;

  // The Blob behind each `blob:` address this document makes, for as long as the address lives
  // (the address keeps its Blob alive anyway; a revoked one is forgotten). A clicked link's file
  // is then read from its Blob a piece at a time: fetching the address would have the web view
  // copy the whole file into a response and the page hold all of it at once. Addresses made
  // elsewhere (a worker, another frame) are fetched as before.
  var blobsByAddress = BlobType && blobSlice && blobSize && blobType ? new Map() : null;
  if (blobsByAddress && typeof URL.createObjectURL === 'function' && typeof URL.revokeObjectURL === 'function') {
    var nativeCreateObjectURL = URL.createObjectURL;
    var nativeRevokeObjectURL = URL.revokeObjectURL;
    URL.createObjectURL = function createObjectURL(object) {
      var address = apply(nativeCreateObjectURL, URL, arguments);
      if (object instanceof BlobType) apply(mapSet, blobsByAddress, [String(address), object]);
      return address;
    };
    URL.revokeObjectURL = function revokeObjectURL(address) {
      apply(mapDelete, blobsByAddress, [String(address)]);
      return apply(nativeRevokeObjectURL, URL, arguments);
    };
  }

  function blobAt(href) {
    return blobsByAddress ? apply(mapGet, blobsByAddress, [href]) : undefined;
  }

  function ownEntryPoint() {
    var entryPoint = window.NativeDownloads;
    return !!entryPoint && typeof entryPoint.postMessage === 'function' && entryPoint.postMessage.takesValues === true;
  }

  // Looked up at every call: a page that replaces or deletes the entry point is honoured.
  function postDownload(payload) {
    var entryPoint = window.NativeDownloads;
    if (!entryPoint || typeof entryPoint.postMessage !== 'function') {
      return false;
    }
    if (entryPoint.postMessage.takesValues === true) {
      entryPoint.postMessage(payload);
    } else {
      entryPoint.postMessage(JSON.stringify(payload));
    }
    return true;
  }

  window.tessoranNativeDownload = function (fileName, mimeType, content, encoding) {
    return postDownload({
      type: 'download',
      fileName: fileName || 'download.txt',
      mimeType: mimeType || 'application/octet-stream',
      encoding: encoding || 'utf8',
      content: content || ''
    });
  };

  function isInPageAddress(href) {
    return href.indexOf('blob:') === 0 || href.indexOf('data:') === 0;
  }

  function readAsDataUrl(blob) {
    return new Promise(function (resolve, reject) {
      var reader = new FileReader();
      reader.onload = function () {
        resolve(reader.result ? String(reader.result) : '');
      };
      reader.onerror = function () {
        reject(reader.error || new Error('Unable to read download'));
      };
      reader.readAsDataURL(blob);
    });
  }

  // The type a blob made from the response would carry: the Content-Type, lower-cased, and none
  // when it holds characters outside printable ASCII.
  function blobTypeOf(contentType) {
    if (!contentType || /[^\x20-\x7e]/.test(contentType)) {
      return '';
    }
    return contentType.toLowerCase();
  }

  async function readContent(response) {
    if (bytesToBase64) {
      var type = blobTypeOf(response.headers.get('Content-Type'));
      var bytes = new Uint8Array(await response.arrayBuffer());
      // Long content to the bridge's own entry point goes in pieces, each encoded on its own:
      // the whole file is never one Base64 text in the page.
      if (bytes.length > PIECE_BYTES && ownEntryPoint()) return { type: type, bytes: bytes };
      return { type: type, base64: bytesToBase64.call(bytes) };
    }
    var blob = await response.blob();
    var dataUrl = await readAsDataUrl(blob);
    var comma = dataUrl.indexOf(',');
    return { type: blob.type, base64: comma >= 0 ? dataUrl.slice(comma + 1) : '' };
  }

  // The content of a Blob the page made: long content to the bridge's own entry point is left in
  // the Blob, to be read piece by piece.
  async function readBlobContent(blob) {
    var type = blobType.get.call(blob);
    var size = blobSize.get.call(blob);
    if (size > PIECE_BYTES && ownEntryPoint()) return { type: type, blob: blob, size: size };
    return { type: type, base64: await readBlobPiece(blob, 0, size) };
  }

  // `anchor` is the link, or what was read from it at click time ({ href, download, blob }): a
  // page that reuses one hidden link for several exports changes it again before the read is
  // done, and may revoke the address as soon as the click returns.
  async function forwardAnchorDownload(anchor) {
    var href = anchor && anchor.href ? String(anchor.href) : '';
    if (!href || !isInPageAddress(href)) {
      return false;
    }
    var content;
    if (anchor.blob) {
      content = await readBlobContent(anchor.blob);
    } else {
      var response = await fetch(href);
      content = await readContent(response);
    }
    if (content.blob) {
      await sendBlobInPieces({ fileName: anchor.download || 'download', mimeType: content.type || 'application/octet-stream',
        encoding: 'base64' }, content.blob, content.size);
      return true;
    }
    if (content.bytes) {
      var header = { fileName: anchor.download || 'download', mimeType: content.type || 'application/octet-stream',
        encoding: 'base64' };
      await sendBytesInPieces(header, content.bytes);
      return true;
    }
    return postDownload({
      type: 'download',
      fileName: anchor.download || 'download',
      mimeType: content.type || 'application/octet-stream',
      encoding: 'base64',
      content: content.base64
    });
  }

  // Tells the host that a link download failed inside the page, so the user sees why nothing
  // was saved. A page without a working entry point or host channel hears only the console.
  function reportFailure(fileName, error) {
    var reason = error && error.message ? String(error.message) : String(error);
    try {
      postDownload({
        type: 'downloadFailed',
        fileName: fileName || 'download',
        reason: 'The page could not read the file (' + reason + '). ' +
          'It may have been withdrawn, blocked by the page\'s security policy, or be too large.'
      });
    } catch (unreachable) {
      // Already logged with the failure itself.
    }
  }

  // The download link the click is on: the first one along the event's path, so a link inside
  // a shadow root is found too (the event's target is retargeted to the shadow host).
  function downloadLinkOf(event) {
    var path = typeof event.composedPath === 'function' ? event.composedPath() : [];
    for (var i = 0; i < path.length; i++) {
      var node = path[i];
      if (node && node.nodeType === 1 && typeof node.matches === 'function' && node.matches('a[download]')) {
        return node;
      }
    }
    var target = event.target;
    return target && typeof target.closest === 'function' ? target.closest('a[download]') : null;
  }

  function interceptDownloadClick(event) {
    var anchor = downloadLinkOf(event);
    if (!anchor) {
      return;
    }
    var href = anchor.href ? String(anchor.href) : '';
    if (!isInPageAddress(href)) {
      return;
    }
    // Synchronously, before any waiting, so the web view never starts a download of its own.
    event.preventDefault();
    event.stopImmediatePropagation();
    var clicked = { href: href, download: anchor.download, blob: blobAt(href) };
    forwardAnchorDownload(clicked).catch(function (error) {
      console.error('[TESSORAN NATIVE DOWNLOAD] Failed', error);
      reportFailure(clicked.download, error);
    });
  }

  document.addEventListener('click', interceptDownloadClick, true);

  // The document never sees inside a closed shadow root (the event's path stops at its host),
  // so every shadow root gets the same listener when it is made.
  var attachShadow = window.Element && Element.prototype.attachShadow;
  if (typeof attachShadow === 'function') {
    Element.prototype.attachShadow = function () {
      var root = attachShadow.apply(this, arguments);
      root.addEventListener('click', interceptDownloadClick, true);
      return root;
    };
  }

  console.info('[TESSORAN NATIVE DOWNLOAD BRIDGE] VELTRIN-DELIVERY-WRAPPER-2026.07.30-V2');
})();
