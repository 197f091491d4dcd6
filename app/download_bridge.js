// Page bridge: runs at the creation of every document, before the page's own scripts.
// It hands in-page downloads (blob: and data: links, explicit calls) to the application.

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
    window.chrome.webview.postMessage(payload);
  }
};

(function () {
  'use strict';

  // A second run in the same document must not add a second listener or banner.
  if (window.__TESSORAN_NATIVE_DOWNLOAD_BRIDGE__) {
    return;
  }
  window.__TESSORAN_NATIVE_DOWNLOAD_BRIDGE__ = true;

  // Looked up at every call: a page that replaces or deletes the entry point is honoured.
  function postDownload(payload) {
    if (!window.NativeDownloads || typeof window.NativeDownloads.postMessage !== 'function') {
      return false;
    }
    window.NativeDownloads.postMessage(JSON.stringify(payload));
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

  async function forwardAnchorDownload(anchor) {
    var href = anchor && anchor.href ? String(anchor.href) : '';
    if (!href || !isInPageAddress(href)) {
      return false;
    }
    var response = await fetch(href);
    var blob = await response.blob();
    var dataUrl = await readAsDataUrl(blob);
    var comma = dataUrl.indexOf(',');
    return postDownload({
      type: 'download',
      fileName: anchor.download || 'download',
      mimeType: blob.type || 'application/octet-stream',
      encoding: 'base64',
      content: comma >= 0 ? dataUrl.slice(comma + 1) : ''
    });
  }

  document.addEventListener('click', function (event) {
    var target = event.target;
    var anchor = target && typeof target.closest === 'function' ? target.closest('a[download]') : null;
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
    forwardAnchorDownload(anchor).catch(function (error) {
      console.error('[TESSORAN NATIVE DOWNLOAD] Failed', error);
    });
  }, true);

  console.info('[TESSORAN NATIVE DOWNLOAD BRIDGE] VELTRIN-DELIVERY-WRAPPER-2026.07.30-V2');
})();
