// Find in page: the bar over the page, its field and where the focus goes.
#include "engine/widgets/element_owner.h"
#include "shell.h"

namespace veltrin::app::internal {

void WindowsErpShellState::openFind() {
    // Only over a page: the error view and the start have nothing to search.
    if (!_isReady || _errorText || page_.failure() || !_controller->isInitialized()) return;
    find_.open();
    // The last search, selected, so typing replaces it and Enter repeats it.
    if (findText_->text() != find_.text()) findText_->setText(find_.text());
    findText_->selectAll();
    findFocus_->requestFocus();
}

void WindowsErpShellState::closeFind() {
    if (!find_.isOpen()) return;
    find_.close();
    // The keyboard goes back to the page, where it was before the bar opened.
    if (ElementOwner* owner = context().owner())
        if (auto viewId = _controller->viewId()) owner->focusPlatformView(*viewId);
}

}  // namespace veltrin::app::internal
