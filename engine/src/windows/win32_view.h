#pragma once

#include "gdiplus_session.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../frame_damage.h"
#include "engine/engine.h"
#include "engine/windows/handles.h"
#include "engine/windows/top_level_messages.h"
#include "gdiplus_text.h"
#include "imm_composition.h"
#include "overlay_window.h"
#include "uia_provider.h"

namespace veltrin {

// The engine's view on Windows: a child window that the host embeds. Frames are drawn with
// GDI+ into a back buffer when the view asks for one (on a timer, so hidden windows get their
// first frame too) and copied to the screen on WM_PAINT. Native children (platform views) sit
// inside it; the top layer is shown above them in an overlay window.
class Win32View : public ViewBackend, public NativeViewSide {
public:
    Win32View(EventLoop& loop, std::wstring fontsDirectory);
    ~Win32View() override;
    Win32View(const Win32View&) = delete;
    Win32View& operator=(const Win32View&) = delete;

    // Makes the window, width by height physical pixels, parked until the host adopts it.
    bool create(int width, int height);
    void attach(View& view);
    HWND window() const { return window_.get(); }

    TextSystem& textSystem() override { return *text_; }
    std::shared_ptr<Image> loadImage(const std::string& path) override;
    void requestFrame() override;
    void setCursor(Cursor cursor) override;
    void placePlatformView(int viewId, std::optional<Rect> rect) override;
    bool hasNativePlatformViews() const override { return true; }
    bool focusPlatformView(int viewId, bool forward) override;
    void semanticsChanged(const SemanticsNode& root) override;
    void announce(const std::string& text) override;
    void setClipboardText(const std::string& text) override;
    std::string clipboardText() override;
    void textInputChanged(bool active, std::optional<Rect> caret) override;
    void focusView() override;

    void addPlatformView(int viewId, void* nativeView) override;
    void removePlatformView(int viewId) override;
    void* nativeView() override { return window_.get(); }
    void* topLevelWindow() override;

    // Draws a frame now, if there is anything to draw.
    void drawNow();
    // Whether a frame brings to the screen only the rows that changed (the default); off, every
    // frame is copied whole (for the frame benchmark's comparison).
    void setDamageTracking(bool on) { damageTracking_ = on; }
    void reloadFonts();
    std::optional<std::intptr_t> handleTopLevelMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    int addDelegate(TopLevelMessageDelegate delegate);
    void removeDelegate(int id);

    static Win32View* fromWindow(HWND window);
    // What UI Automation reaches through the view's window.
    UiaSemantics& accessibility() { return *uia_; }

private:
    static LRESULT CALLBACK windowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void updateSize();
    double devicePixelRatio() const;
    void paint();
    void frame();
    // Shows the top layer; `changed`: its rows that differ from the frame before.
    void showOverlay(std::optional<FrameDamage::Rows> changed);
    // The rows of a buffer that differ from the frame before (all of them without damage
    // tracking).
    std::optional<FrameDamage::Rows> changedRows(FrameDamage& damage, const DibBuffer& pixels) const;
    void pointer(PointerEvent::Kind kind, LPARAM lParam, WPARAM wParam = 0);
    // A character typed (WM_CHAR): to the focused text field, a surrogate pair joined first.
    bool character(WPARAM wParam);
    wchar_t highSurrogate_ = 0;
    bool key(WPARAM wParam, bool down);
    bool anyNativeChildShown() const;
    // Gives the view's own window the focus (a press on it, Tab out of a native child), where it
    // stays, whatever the view last recorded.
    void takeFocus();
    // The platform view whose window is, or holds, this one; nullopt for any other window.
    std::optional<int> platformViewHolding(HWND window) const;

    EventLoop& loop_;
    std::unique_ptr<GdiplusTextSystem> text_;
    win32::UniqueWindow parking_;
    win32::UniqueWindow window_;
    View* view_ = nullptr;
    DibBuffer buffer_;     // what WM_PAINT copies to the screen
    DibBuffer topBuffer_;  // the top layer, while native children are shown
    FrameDamage baseDamage_, topDamage_;
    bool damageTracking_ = true;
    OverlayWindow overlay_;
    bool framePending_ = false;
    TimerId frameTimer_ = 0;
    Milliseconds lastFrame_{-1000};
    Cursor cursor_ = Cursor::basic;
    bool trackingLeave_ = false;
    bool takingFocus_ = false;
    std::map<int, HWND> platformViews_;
    std::map<int, bool> platformViewShown_;
    std::unique_ptr<ImmComposition> imm_;
    std::vector<std::pair<int, TopLevelMessageDelegate>> delegates_;
    int nextDelegate_ = 1;
    std::unique_ptr<UiaSemantics> uia_;
};

}  // namespace veltrin
