#include "imm_composition.h"

#include <imm.h>

#include <cmath>
#include <vector>

#include "engine/widgets/view.h"
#include "engine/windows/text.h"

namespace veltrin {

namespace {

// The window's input context for the length of a scope.
class InputContext {
public:
    explicit InputContext(HWND window) : window_(window), context_(ImmGetContext(window)) {}
    ~InputContext() {
        if (context_) ImmReleaseContext(window_, context_);
    }
    InputContext(const InputContext&) = delete;
    InputContext& operator=(const InputContext&) = delete;
    HIMC get() const { return context_; }

private:
    HWND window_;
    HIMC context_;
};

}  // namespace

ImmComposition::ImmComposition(HWND window, std::function<View*()> view, std::function<double()> scale)
    : window_(window), view_(std::move(view)), scale_(std::move(scale)) {
    // No field has the focus yet: keys go to the view as they are.
    ImmAssociateContextEx(window_, nullptr, 0);
}

void ImmComposition::changed(bool active, std::optional<Rect> caret) {
    caret_ = caret;
    if (active != active_) {
        active_ = active;
        if (active) {
            ImmAssociateContextEx(window_, nullptr, IACE_DEFAULT);
        } else {
            // The field keeps what was composed as plain text; the input method forgets it, so
            // it does not commit it again later.
            if (composing_) {
                InputContext context(window_);
                if (context.get()) ImmNotifyIME(context.get(), NI_COMPOSITIONSTR, CPS_CANCEL, 0);
                composing_ = false;
            }
            ImmAssociateContextEx(window_, nullptr, 0);
        }
    }
    if (active_) placeWindows();
}

void ImmComposition::placeWindows() const {
    if (!caret_) return;
    InputContext context(window_);
    if (!context.get()) return;
    const double s = scale_ ? scale_() : 1.0;
    const PixelEdges edges = devicePixelEdges(*caret_, s);
    // The composition starts at the caret; the candidates open below it without covering it.
    COMPOSITIONFORM composition{};
    composition.dwStyle = CFS_POINT;
    composition.ptCurrentPos = POINT{edges.left, edges.top};
    ImmSetCompositionWindow(context.get(), &composition);
    CANDIDATEFORM candidates{};
    candidates.dwIndex = 0;
    candidates.dwStyle = CFS_EXCLUDE;
    candidates.ptCurrentPos = POINT{edges.left, edges.bottom};
    candidates.rcArea = RECT{edges.left, edges.top, edges.right, edges.bottom};
    ImmSetCandidateWindow(context.get(), &candidates);
}

std::string ImmComposition::compositionString(DWORD kind) const {
    InputContext context(window_);
    if (!context.get()) return {};
    const LONG bytes = ImmGetCompositionStringW(context.get(), kind, nullptr, 0);
    if (bytes <= 0) return {};
    std::vector<wchar_t> units(static_cast<std::size_t>(bytes) / sizeof(wchar_t));
    ImmGetCompositionStringW(context.get(), kind, units.data(), static_cast<DWORD>(bytes));
    return win32::narrow(std::wstring_view(units.data(), units.size()));
}

std::optional<LRESULT> ImmComposition::message(UINT message, WPARAM wParam, LPARAM lParam) {
    // Fields show the composition themselves; the input method keeps its candidates. Whatever
    // has the focus when the window gets it: a field may take the focus later.
    if (message == WM_IME_SETCONTEXT)
        return DefWindowProcW(window_, message, wParam, lParam & ~static_cast<LPARAM>(ISC_SHOWUICOMPOSITIONWINDOW));
    View* view = view_ ? view_() : nullptr;
    if (!active_ || !view) return std::nullopt;
    switch (message) {
        case WM_IME_STARTCOMPOSITION:
            composing_ = true;
            placeWindows();
            return 0;  // no composition window of the system's
        case WM_IME_COMPOSITION:
            // A commit and the start of the next composition may come in one message.
            if (lParam & GCS_RESULTSTR) view->textInput({compositionString(GCS_RESULTSTR), false});
            if (lParam & GCS_COMPSTR) {
                composing_ = true;
                view->textInput({compositionString(GCS_COMPSTR), true});
            } else if (lParam == 0) {
                view->textInput({"", true});  // the composition was taken back
            }
            // Handled here, so no WM_CHAR (or WM_IME_CHAR) repeats the committed text.
            return 0;
        case WM_IME_ENDCOMPOSITION:
            composing_ = false;
            view->textInput({"", true});
            return 0;
        default:
            return std::nullopt;
    }
}

}  // namespace veltrin
