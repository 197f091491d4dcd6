#pragma once

#include <windows.h>

#include <WebView2.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/channels.h"
#include "engine/result.h"
#include "web_view/find_results.h"
#include "web_view/windows/com_ptr.h"
#include "web_view/windows/event_revoker.h"

namespace veltrin::webview {

// Find in the page with the runtime's own find (runtimes from 1.0.3405), its find bar kept
// hidden and every match highlighted. The runtime counts the matches and knows the active one
// (from 1, -1 for none); it tells changes of either once a search's start has completed, and
// they are told on from then on. A move that changes nothing (one match or none) raises no
// event of the runtime's: its results are told at once.
class WebView2Find {
public:
    explicit WebView2Find(std::shared_ptr<EventSink> results);
    ~WebView2Find();
    WebView2Find(const WebView2Find&) = delete;
    WebView2Find& operator=(const WebView2Find&) = delete;

    // Takes the view's find and its events; without them (an older runtime) find fails.
    void attach(ICoreWebView2* webView, ICoreWebView2Environment* environment);
    // Lets the runtime's find and its events go (the view is going).
    void detach();

    // A failure ("not-implemented") on a runtime without find.
    Status find(const std::string& text, bool caseSensitive);
    bool findNext(bool forward);
    void stop();

private:
    void started(unsigned search, HRESULT result);
    void changed();
    // The runtime's counts, for the current search.
    void tell(bool repeat);

    FindReports reports_;
    ComPtr<ICoreWebView2Find> find_;
    ComPtr<ICoreWebView2Environment15> environment_;
    std::vector<EventRevoker> subscriptions_;
    // The current search's start has completed: the runtime's counts are its.
    bool startCompleted_ = false;
    // The application moved the active match and waits for the results.
    bool movePending_ = false;
    // Callbacks that come after this went find it expired and do nothing.
    std::shared_ptr<WebView2Find*> self_;
};

}  // namespace veltrin::webview
