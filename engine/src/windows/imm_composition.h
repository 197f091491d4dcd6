#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "engine/geometry.h"

namespace veltrin {

class View;

// The input method (IMM32) of the view's window, while a text field of the engine has the focus:
// what is being composed (a CJK reading, a dead-key accent) is shown in the field itself and
// what the input method commits is typed into it. The input method's candidate list is placed
// by the field's caret. While no field has the focus the window has no input context, so keys
// reach the view (and its shortcuts) unchanged.
class ImmComposition {
public:
    // view gives the bound view (null while none is); scale: device pixels per logical pixel.
    ImmComposition(HWND window, std::function<View*()> view, std::function<double()> scale);
    ImmComposition(const ImmComposition&) = delete;
    ImmComposition& operator=(const ImmComposition&) = delete;

    // Whether a text field has the focus, and where its caret is (the view's coordinates).
    void changed(bool active, std::optional<Rect> caret);
    // The input method's messages; an answer when handled here (DefWindowProc otherwise).
    std::optional<LRESULT> message(UINT message, WPARAM wParam, LPARAM lParam);

private:
    std::string compositionString(DWORD kind) const;
    void placeWindows() const;

    HWND window_;
    std::function<View*()> view_;
    std::function<double()> scale_;
    bool active_ = false;
    bool composing_ = false;
    std::optional<Rect> caret_;
};

}  // namespace veltrin
