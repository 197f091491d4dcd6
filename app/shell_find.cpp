// Find in page: the bar over the page, its field and where the focus goes.
#include "engine/widgets/element_owner.h"
#include "shell.h"

namespace veltrin::app::internal {

void WindowsErpShellState::openFind(bool withSelection) {
    // Only over a page: the error view and the start have nothing to search.
    if (!_isReady || _errorText || page_.failure() || !_controller->isInitialized()) return;
    find_.open();
    // The last search, selected, so typing replaces it and Enter repeats it.
    if (findText_->text() != find_.text()) findText_->setText(find_.text());
    findText_->selectAll();
    findFocus_->requestFocus();
    if (withSelection) detach(offerPageSelection());
}

Task<void> WindowsErpShellState::offerPageSelection() {
    auto keepAlive = shared_from_this();
    const std::shared_ptr<plugins::WebViewController> controller = _controller;
    const std::string offered = findText_->text();
    std::string selected;
    try {
        selected = co_await controller->selectedText();
    } catch (...) {
        co_return;  // a page that cannot say keeps the last search
    }
    if (!mounted() || !find_.isOpen() || controller != _controller || findText_->text() != offered) co_return;
    std::string text = FindInPage::offeredFromSelection(selected);
    // The page's selection is often the last search's active match, which only differs in case.
    if (text.empty() || FindInPage::sameIgnoringCase(text, offered)) co_return;
    // Selected, as the last search would be: typing replaces it, Enter finds it.
    findText_->setText(text);
    findText_->selectAll();
}

void WindowsErpShellState::closeFind() {
    if (!find_.isOpen()) return;
    find_.close();
    // The keyboard goes back to the page, where it was before the bar opened.
    if (ElementOwner* owner = context().owner())
        if (auto viewId = _controller->viewId()) owner->focusPlatformView(*viewId);
}

}  // namespace veltrin::app::internal
