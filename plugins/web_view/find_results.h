#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/channels.h"

namespace veltrin::webview {

// What a find in the page has found (the find_results event, plugins/CHANNELS.md): the text
// looked for, how many matches the page has (0: none) and which of them is the active one,
// counted from 1 (0 when none is).
struct FindResults {
    std::string text;
    int matches = 0;
    int activeMatch = 0;

    bool operator==(const FindResults& other) const {
        return text == other.text && matches == other.matches && activeMatch == other.activeMatch;
    }
    Json toJson() const { return Json{{"text", text}, {"matches", matches}, {"activeMatch", activeMatch}}; }
    // Nothing for an event that is not one: a field missing or of the wrong kind, or counts that
    // cannot be (negative, an active match beyond the last).
    static std::optional<FindResults> fromJson(const Json& e) {
        if (!e.is_object()) return std::nullopt;
        auto text = e.find("text");
        auto matches = e.find("matches");
        auto active = e.find("activeMatch");
        if (text == e.end() || !text->is_string() || matches == e.end() || !matches->is_number_integer() ||
            active == e.end() || !active->is_number_integer())
            return std::nullopt;
        FindResults results{text->get<std::string>(), matches->get<int>(), active->get<int>()};
        if (results.matches < 0 || results.activeMatch < 0 || results.activeMatch > results.matches)
            return std::nullopt;
        return results;
    }
};

// One view's search as its edition reports it: which search is the current one, and what was
// last told of it. The engines answer searches later than they are asked, and an answer may
// come for a search the application has already replaced or ended: only the current search's
// results go out. The same results twice in a row go out only when the application moved the
// active match (it waits for an answer to each move, even one that changes nothing).
class FindReports {
public:
    explicit FindReports(std::shared_ptr<EventSink> sink) : sink_(std::move(sink)) {}

    // A new search replaces the one before; the number that its results are told with.
    unsigned start(std::string text) {
        text_ = std::move(text);
        last_.reset();
        return ++search_;
    }
    // The search ends; results told for it afterwards are dropped.
    void stop() {
        text_.reset();
        last_.reset();
        ++search_;
    }
    bool active() const { return text_.has_value(); }
    unsigned current() const { return search_; }
    const std::string& text() const { return text_ ? *text_ : empty_; }
    // What was last told of the current search, if anything.
    const std::optional<FindResults>& last() const { return last_; }

    // The results of search number `search`: told when it is the current one and they differ
    // from the last told, or `repeat` says the application waits for them.
    void tell(unsigned search, int matches, int activeMatch, bool repeat) {
        if (!text_ || search != search_) return;
        FindResults results{*text_, matches, matches > 0 ? activeMatch : 0};
        if (!repeat && last_ == results) return;
        last_ = results;
        sink_->success(results.toJson());
    }

private:
    std::shared_ptr<EventSink> sink_;
    std::optional<std::string> text_;
    std::optional<FindResults> last_;
    unsigned search_ = 0;
    inline static const std::string empty_;
};

}  // namespace veltrin::webview
