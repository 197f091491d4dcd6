#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace veltrin::webview {

// A page's upload (a request that carries a message's bytes) gets no answer when its document
// starts a navigation, yet the application may have taken it: the page asks again with the same
// key, and in the end sends it as a script message with that key. This keeps, for one view,
// which keys were taken, so each upload is taken once whichever way and however often it came.
// Lives on the main thread.
class UploadKeys {
public:
    enum class State { unknown, reading, taken };
    // Called with the status the first request of the key was answered with.
    using Answer = std::function<void(unsigned status)>;

    // A key as the page's script makes them: 1 to 64 of [0-9a-z-].
    static bool wellFormed(const std::string& key) {
        if (key.empty() || key.size() > 64) return false;
        for (const char c : key)
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '-')) return false;
        return true;
    }

    State state(const std::string& key) const {
        auto it = keys_.find(key);
        return it == keys_.end() ? State::unknown : it->second.state;
    }

    // The first request of a key is being read.
    void reading(const std::string& key) { keys_[key].state = State::reading; }

    // A later request of a key whose first one is still being read: answered as that one is.
    void wait(const std::string& key, Answer answer) { keys_[key].waiting.push_back(std::move(answer)); }

    // The first request's read ended, taken or not, and was answered with `status`: so are the
    // requests that waited for it. A key not taken is forgotten; the page may send it again.
    void ended(const std::string& key, bool taken, unsigned status) {
        auto it = keys_.find(key);
        if (it == keys_.end()) return;
        std::vector<Answer> waiting = std::move(it->second.waiting);
        if (taken) {
            it->second = Entry{State::taken, {}};
            remember(key);
        } else {
            keys_.erase(it);
        }
        for (Answer& answer : waiting) answer(status);
    }

    // A script message that carries an upload's key: true when it is to be taken (and from now
    // on the key is), false when its upload was taken or is being read.
    bool takeOnce(const std::string& key) {
        if (state(key) != State::unknown) return false;
        keys_[key].state = State::taken;
        remember(key);
        return true;
    }

    // The view goes: requests still waiting are answered with `status`, and everything is forgotten.
    void abandon(unsigned status) {
        std::map<std::string, Entry> keys = std::move(keys_);
        keys_.clear();
        taken_.clear();
        for (auto& [key, entry] : keys)
            for (Answer& answer : entry.waiting) answer(status);
    }

private:
    // The taken keys kept: far more than a page has in flight, so a late repeat is still known.
    static constexpr std::size_t kKept = 1024;

    struct Entry {
        State state = State::unknown;
        std::vector<Answer> waiting;
    };

    void remember(const std::string& key) {
        taken_.push_back(key);
        while (taken_.size() > kKept) {
            auto it = keys_.find(taken_.front());
            if (it != keys_.end() && it->second.state == State::taken) keys_.erase(it);
            taken_.pop_front();
        }
    }

    std::map<std::string, Entry> keys_;
    std::deque<std::string> taken_;
};

}  // namespace veltrin::webview
