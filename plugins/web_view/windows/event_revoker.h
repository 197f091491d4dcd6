#pragma once

#include <windows.h>

#include <WebView2.h>

#include <functional>
#include <utility>

#include "web_view/windows/com_ptr.h"

namespace veltrin::webview {

// A handler the runtime holds for one of its events: removed again, with the token the runtime
// gave for it, when this goes (or on revoke()). Holds its event's source while it lives.
class EventRevoker {
public:
    EventRevoker() = default;
    EventRevoker(EventRevoker&& other) noexcept : remove_(std::exchange(other.remove_, nullptr)) {}
    EventRevoker& operator=(EventRevoker&& other) noexcept {
        if (this != &other) {
            revoke();
            remove_ = std::exchange(other.remove_, nullptr);
        }
        return *this;
    }
    EventRevoker(const EventRevoker&) = delete;
    EventRevoker& operator=(const EventRevoker&) = delete;
    ~EventRevoker() { revoke(); }

    // Whether the runtime took the handler (and it is still subscribed).
    explicit operator bool() const { return static_cast<bool>(remove_); }
    void revoke() {
        if (remove_) std::exchange(remove_, nullptr)();
    }

    // Adds `handler` to the event of `source` that `add` and `remove` stand for; an empty revoker
    // when there is no source or the runtime refuses the handler.
    template <class Source, class Handler>
    static EventRevoker subscribe(const ComPtr<Source>& source,
                                  HRESULT (STDMETHODCALLTYPE Source::*add)(Handler*, EventRegistrationToken*),
                                  HRESULT (STDMETHODCALLTYPE Source::*remove)(EventRegistrationToken),
                                  const ComPtr<Handler>& handler) {
        EventRevoker revoker;
        EventRegistrationToken token{};
        if (!source || FAILED((source.get()->*add)(handler.get(), &token))) return revoker;
        revoker.remove_ = [source = ComPtr<Source>::retain(source.get()), remove, token] {
            (source.get()->*remove)(token);
        };
        return revoker;
    }

private:
    std::function<void()> remove_;
};

}  // namespace veltrin::webview
