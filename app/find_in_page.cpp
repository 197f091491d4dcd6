#include "find_in_page.h"

#include <algorithm>

#include "quiet_requests.h"

namespace veltrin::app::internal {

FindInPage::FindInPage(std::function<void()> onChange) : onChange_(std::move(onChange)) {}

std::string FindInPage::offeredFromSelection(std::string_view selected) {
    selected = selected.substr(0, selected.find_first_of("\r\n"));
    constexpr std::string_view kSpaces = " \t\f\v";
    const std::size_t first = selected.find_first_not_of(kSpaces);
    if (first == std::string_view::npos) return {};
    selected = selected.substr(first, selected.find_last_not_of(kSpaces) - first + 1);
    if (selected.size() > kMaxOfferedBytes) {
        std::size_t end = kMaxOfferedBytes;
        // Back to the start of the character the limit falls in (UTF-8 continuation bytes are
        // 10xxxxxx).
        while (end > 0 && (static_cast<unsigned char>(selected[end]) & 0xC0) == 0x80) --end;
        selected = selected.substr(0, end);
    }
    return std::string(selected);
}

bool FindInPage::sameIgnoringCase(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

void FindInPage::follow(std::shared_ptr<plugins::WebViewController> webView) {
    forget();
    webView_ = std::move(webView);
    subscription_ = webView_->findResults().listen([this](const webview::FindResults& found) { results(found); });
}

void FindInPage::forget() {
    subscription_.cancel();
    const bool wasOpen = open_;
    open_ = false;
    searched_.clear();
    answered_ = false;
    if (wasOpen) changed();
}

void FindInPage::pageChanged() {
    if (searched_.empty()) return;
    searched_.clear();
    answered_ = false;
    changed();
}

void FindInPage::open() {
    if (open_) return;
    open_ = true;
    changed();
}

void FindInPage::close() {
    if (!open_) return;
    open_ = false;
    if (!searched_.empty() && webView_) detach(quietly(webView_, webView_->stopFind()));
    searched_.clear();
    answered_ = false;
    changed();
}

void FindInPage::search(const std::string& text) {
    // Only a new text is a new search: the field's other changes (a selection, the bar opening
    // again with the last text selected) leave the page as it is until the user moves.
    if (text == text_) return;
    text_ = text;
    ask();
}

void FindInPage::next(bool forward) {
    if (text_.empty() || !webView_ || !webView_->isInitialized()) return;
    // The bar opened again with the last text: the page is asked afresh.
    if (searched_ != text_) return ask();
    detach(quietly(webView_, webView_->findNext(forward)));
}

void FindInPage::ask() {
    answered_ = false;
    matches_ = active_ = 0;
    if (webView_ && webView_->isInitialized()) {
        if (text_.empty()) {
            if (!searched_.empty()) detach(quietly(webView_, webView_->stopFind()));
            searched_.clear();
        } else {
            searched_ = text_;
            detach(quietly(webView_, webView_->find(text_, false)));
        }
    }
    changed();
}

std::string FindInPage::status() const {
    if (searched_.empty() || !answered_) return {};
    if (matches_ == 0) return kNoResults;
    return std::to_string(active_) + " of " + std::to_string(matches_);
}

void FindInPage::results(const webview::FindResults& found) {
    // An answer for an earlier text, or after the bar closed, says nothing about this search.
    if (searched_.empty() || found.text != searched_) return;
    answered_ = true;
    matches_ = found.matches;
    active_ = found.activeMatch;
    changed();
}

}  // namespace veltrin::app::internal
