#include "web_view/windows/web_view2_page_controls.h"

#include <algorithm>
#include <cmath>

#include "engine/windows/win32_keys.h"
#include "web_view/windows/com_ptr.h"

namespace veltrin::webview {

namespace {

constexpr const char* kZoomIn = "ZoomIn";
constexpr const char* kZoomOut = "ZoomOut";
// A page could post wheel steps of its own; more than a hand turns in one go is not a wheel.
constexpr int kMostWheelSteps = 10;

}  // namespace

PageControls::PageControls(std::shared_ptr<EventSink> keys)
    : keys_(std::move(keys)), keyHeld_([](int virtualKey) { return GetKeyState(virtualKey) < 0; }) {}

bool PageControls::wantsWheel() const {
    for (const auto& chord : chords_)
        if ((chord.key == kZoomIn || chord.key == kZoomOut) && !chord.control) return true;
    return false;
}

bool PageControls::offer(const std::string& key, bool control, bool alt, bool shift) {
    return offerShortcut(chords_, *keys_, key, control, alt, shift);
}

void PageControls::acceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
    if (!args) return;
    COREWEBVIEW2_KEY_EVENT_KIND kind = COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP;
    UINT virtualKey = 0;
    if (FAILED(args->get_KeyEventKind(&kind)) || FAILED(args->get_VirtualKey(&virtualKey))) return;
    // Presses only, as the engine's own view reports them (held keys repeat, as in a browser).
    if (kind != COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN && kind != COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN) return;
    // Alt comes with the press itself; Ctrl and Shift from the keyboard's state, which the
    // runtime's window shares with ours.
    COREWEBVIEW2_PHYSICAL_KEY_STATUS status{};
    const bool alt =
        SUCCEEDED(args->get_PhysicalKeyStatus(&status)) ? status.IsMenuKeyDown != FALSE : keyHeld_(VK_MENU);
    const bool control = keyHeld_(VK_CONTROL), shift = keyHeld_(VK_SHIFT);
    const std::string key = keyNameOfVirtualKey(virtualKey);
    if (offer(key, control, alt, shift)) {
        args->put_Handled(TRUE);
        return;
    }
    // Every other press goes on to the page (an ERP page's own Ctrl+S saves its form), but the
    // runtime's browser features behind it (save the page as, view its source, caret browsing,
    // its task manager, its find: the window has its own) are no part of this window. Editing
    // and moving keys are not browser features and stay what they are.
    if (auto args2 =
            ComPtr<ICoreWebView2AcceleratorKeyPressedEventArgs>::retain(args)
                .query<ICoreWebView2AcceleratorKeyPressedEventArgs2>(IID_ICoreWebView2AcceleratorKeyPressedEventArgs2))
        args2->put_IsBrowserAcceleratorKeyEnabled(FALSE);
}

bool PageControls::isPageInput(const Json& message) { return message.is_object() && message.contains(kPageInputKey); }

void PageControls::pageInput(const Json& message) {
    if (!isPageInput(message) || message[kPageInputKey] != "zoom" || !wantsWheel()) return;
    const Json& steps = message.contains("steps") ? message["steps"] : Json();
    if (!steps.is_number()) return;
    const double count = steps.get<double>();
    if (!std::isfinite(count)) return;
    const int whole = static_cast<int>(std::max(-double(kMostWheelSteps), std::min(double(kMostWheelSteps), count)));
    auto flag = [&message](const char* name) {
        auto it = message.find(name);
        return it != message.end() && it->is_boolean() && it->get<bool>();
    };
    const bool alt = flag("alt"), shift = flag("shift");
    for (int i = 0; i < whole; ++i) offer(kZoomIn, false, alt, shift);
    for (int i = 0; i > whole; --i) offer(kZoomOut, false, alt, shift);
}

const char* PageControls::pageInputScript() {
    return R"js((function () {
  'use strict';
  var webview = window.chrome && window.chrome.webview;
  if (!webview || typeof webview.postMessage !== 'function') return;
  var post = webview.postMessage.bind(webview);
  var pending = 0;
  window.addEventListener('wheel', function (event) {
    if (!event.ctrlKey) return;
    event.preventDefault();
    // A notch is about 100 pixels (more on a scaled screen), 3 lines or a page; a touchpad
    // sends small parts of one, which add up.
    var unit = event.deltaMode === 1 ? 3 : event.deltaMode === 2 ? 1 : 100;
    var notches = -event.deltaY / unit;
    var steps;
    if (Math.abs(notches) >= 0.5) {
      pending = 0;
      steps = notches > 0 ? 1 : -1;
    } else {
      pending += notches;
      steps = Math.trunc(pending);
      pending -= steps;
    }
    if (steps) post({veltrinPageInput: 'zoom', steps: steps, alt: event.altKey, shift: event.shiftKey});
  }, {capture: true, passive: false});
})();)js";
}

}  // namespace veltrin::webview
