#pragma once

#include <string>
#include <string_view>

// Both web engines stop a web page's links to local files themselves, before any navigation
// decision and without a word to the application, so the user would click and see nothing
// happen. This page script sees the clicks on such links and the submits of forms to such
// addresses that the page leaves to the browser, and reports the address; a local file's own
// page reaches the navigation decision instead, so it reports nothing here. Only a notice can
// come of it.
namespace veltrin::plugins {

// The whole script, around the edition's own way out: `postDefinition` is script that defines
// `post(address)`, the call that hands an address to the plug-in (it may `return` to leave the
// script idle where there is nothing to post to).
inline std::string refusedLinkScript(std::string_view postDefinition) {
    std::string script = "(function () {\n  'use strict';\n";
    script += postDefinition;
    script += R"js(
  function report(event, address) {
    if (location.protocol === 'file:') return;
    if (typeof address !== 'string' || !/^[\s\x00-\x1f]*file:/i.test(address)) return;
    // Once the page's own handlers have run: a link the page takes care of is none of ours.
    setTimeout(function () { if (!event.defaultPrevented) post(address); }, 0);
  }
  window.addEventListener('click', function (event) {
    if (event.button !== 0 || !event.target || typeof event.target.closest !== 'function') return;
    var link = event.target.closest('a[href], area[href]');
    if (link) report(event, link.href);
  }, true);
  window.addEventListener('submit', function (event) {
    var form = event.target;
    if (!form || typeof form.action !== 'string') return;
    var submitter = event.submitter;
    var own = submitter && submitter.hasAttribute && submitter.hasAttribute('formaction');
    report(event, own ? submitter.formAction : form.action);
  }, true);
})();)js";
    return script;
}

}  // namespace veltrin::plugins
