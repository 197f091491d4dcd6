/*
 * Carries out the application's window requests on the Win32 top-level window that holds the view.
 * Requests arrive on the method channel and go through handle, which answers through the reply it
 * is given; messages of the window itself pass through message. One shared object serves both
 * paths: handle stores the minimum size and the close flags, and message reads them when Windows
 * asks. Lengths cross the channel as logical pixels and are converted here, while Windows works in
 * physical ones.
 */
#include "window_manager/windows/window_manager_plugin.h"

#include <windows.h>

#include <cmath>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "desktop_space/windows/system_desktop.h"
#include "engine/event_loop.h"
#include "engine/windows/text.h"
#include "engine/windows/top_level_messages.h"
#include "window_manager/window_manager_client.h"

namespace methods = veltrin::plugins::window_manager_methods;

namespace {

using veltrin::Json;

// Rounds to the nearest pixel instead of cutting off: 333 logical at a ratio of 1.5 is 499.5 and
// becomes 500.
int physical(double logical, double ratio) { return static_cast<int>(std::lround(logical * ratio)); }

class WindowManager {
public:
    explicit WindowManager(veltrin::PluginRegistrar& registrar)
        : registrar_(registrar),
          closeRequests_(registrar.registry().eventSink(veltrin::plugins::kWindowCloseRequests)) {}

    // Looked up afresh for each request, because it is null until the view has been put in a
    // window.
    HWND window() const { return static_cast<HWND>(registrar_.topLevelWindow()); }
    // The caller's ratio wins when it is a positive number; if it is missing, of another type,
    // zero or negative, the registrar's own ratio is used.
    double ratio(const Json& args) const {
        if (args.is_object() && args.contains("devicePixelRatio") && args["devicePixelRatio"].is_number()) {
            double r = args["devicePixelRatio"].get<double>();
            if (r > 0) return r;
        }
        return registrar_.devicePixelRatio();
    }

    // The first two methods are answered before the window check because they must work while
    // there is no window yet. Anything after it, even an unknown method, gets the no-window error
    // in that state.
    void handle(const std::string& method, const Json& args, veltrin::MethodReply reply) {
        if (method == methods::kEnsureInitialized) return reply.success();
        if (method == methods::kWaitUntilReadyToShow) return waitForWindow(std::move(reply), 0);
        HWND hwnd = window();
        if (!hwnd) return reply.error("no-window", "The engine's view is not in a window yet");

        if (method == methods::kIsFullScreen) return reply.success(fullScreen_.has_value());
        if (method == methods::kIsMaximized) return reply.success(IsZoomed(hwnd) != 0);
        if (method == methods::kIsMinimized) return reply.success(IsIconic(hwnd) != 0);
        if (method == methods::kSetFullScreen) {
            setFullScreen(hwnd, args.value("isFullScreen", false));
            return reply.success();
        }
        if (method == methods::kUnmaximize) {
            // SW_RESTORE would also bring back a minimized window, so it is sent only when the
            // window is maximized.
            if (IsZoomed(hwnd)) ShowWindow(hwnd, SW_RESTORE);
            return reply.success();
        }
        if (method == methods::kRestore) {
            // The same command would shrink a maximized window, hence the check for minimized.
            if (IsIconic(hwnd)) ShowWindow(hwnd, SW_RESTORE);
            return reply.success();
        }
        if (method == methods::kSetBounds) {
            const double r = ratio(args);
            // Size and position are independent pairs, and half a pair is ignored. If both come,
            // the size is set first, and moveTo then reads and keeps it.
            if (args.contains("width") && args.contains("height")) {
                // This is the outer size, frame included: 800 by 600 at 1.5 gives 1200 by 900.
                SetWindowPos(hwnd, nullptr, 0, 0, physical(args["width"].get<double>(), r),
                             physical(args["height"].get<double>(), r), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
            if (args.contains("x") && args.contains("y")) {
                try {
                    moveTo(hwnd, args["x"].get<double>(), args["y"].get<double>(), r);
                } catch (const std::exception& e) {
                    return reply.error("no-display", e.what());
                }
            }
            return reply.success();
        }
        if (method == methods::kGetBounds) {
            RECT bounds{};
            GetWindowRect(hwnd, &bounds);
            veltrin::plugins::LogicalRect logical;
            try {
                // Uses the same desktop space as moveTo, so that positions read here and positions
                // set there share one coordinate system.
                const auto desktop = veltrin::plugins::readSystemDesktop(hwnd, ratio(args));
                logical = desktop.space.windowToLogical({bounds.left, bounds.top, bounds.right, bounds.bottom});
            } catch (const std::exception& e) {
                return reply.error("no-display", e.what());
            }
            return reply.success(
                {{"x", logical.x}, {"y", logical.y}, {"width", logical.width}, {"height", logical.height}});
        }
        if (method == methods::kSetMinimumSize) {
            const double r = ratio(args);
            // Must be stored before SetWindowPos below, which leads to message reading it. The
            // value is in physical pixels at the ratio of this call; a missing side counts as 0.
            minimum_ = SIZE{physical(args.value("width", 0.0), r), physical(args.value("height", 0.0), r)};
            // Applies the minimum to the current size at once (SetWindowPos asks WM_GETMINMAXINFO).
            RECT bounds{};
            GetWindowRect(hwnd, &bounds);
            SetWindowPos(hwnd, nullptr, 0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            return reply.success();
        }
        if (method == methods::kSetTitle) {
            SetWindowTextW(hwnd, veltrin::win32::widen(args.value("title", std::string())).c_str());
            return reply.success();
        }
        if (method == methods::kShow) {
            const bool activate = args.value("activate", true);
            ShowWindow(hwnd, activate ? SW_SHOW : SW_SHOWNA);
            if (activate) SetForegroundWindow(hwnd);
            return reply.success();
        }
        if (method == methods::kFocus) {
            SetForegroundWindow(hwnd);
            return reply.success();
        }
        if (method == methods::kSetPreventClose) {
            preventClose_ = args.value("preventClose", false);
            return reply.success();
        }
        if (method == methods::kClose) {
            // Closes for good: the application has decided, nothing is held back any more.
            closing_ = true;
            // Posted, not sent, so the reply goes out before the window starts to close.
            PostMessageW(hwnd, WM_CLOSE, 0, 0);
            return reply.success();
        }
        reply.notImplemented(method);
    }

    // A value means the message is handled and is its result; an empty optional leaves the message
    // unclaimed.
    std::optional<std::intptr_t> message(UINT message, LPARAM lParam) {
        // The close button, Alt+F4 and the system menu's Close are held while the application
        // wants to decide first; it is told, and closes with the close method.
        if (message == WM_CLOSE && preventClose_ && !closing_) {
            closeRequests_->success(Json());
            return 0;
        }
        // Only the minimum is overwritten; the other fields keep what Windows filled in.
        if (message == WM_GETMINMAXINFO && minimum_) {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            info->ptMinTrackSize.x = minimum_->cx;
            info->ptMinTrackSize.y = minimum_->cy;
            return 0;
        }
        return std::nullopt;
    }

private:
    // The window keeps its logical size and goes where the desktop space puts that position. On
    // a monitor of another DPI Windows rescales the window on arrival (WM_DPICHANGED, with a
    // rectangle of its own choosing), so the frame is set once more after it has arrived.
    void moveTo(HWND hwnd, double x, double y, double r) {
        RECT bounds{};
        GetWindowRect(hwnd, &bounds);
        const auto desktop = veltrin::plugins::readSystemDesktop(hwnd, r);
        auto frame = desktop.space.windowToLogical({bounds.left, bounds.top, bounds.right, bounds.bottom});
        // Only the position is replaced; width and height stay those just read from the window.
        frame.x = x;
        frame.y = y;
        const veltrin::plugins::PixelRect target = desktop.space.placeWindow(frame);
        for (int attempt = 0; attempt < 2; ++attempt) {
            SetWindowPos(hwnd, nullptr, target.left, target.top, target.width(), target.height(),
                         SWP_NOZORDER | SWP_NOACTIVATE);
            GetWindowRect(hwnd, &bounds);
            // All four edges are compared, since a rescale shows in the right and bottom ones. If
            // the target is 1200 wide and arrival made it 1600, the second pass sets 1200 again; a
            // match ends the loop after one.
            if (bounds.left == target.left && bounds.top == target.top && bounds.right == target.right &&
                bounds.bottom == target.bottom) {
                break;
            }
        }
    }

    // The host embeds the view right after registering the plug-ins; a request that comes
    // before asks again a little later.
    void waitForWindow(veltrin::MethodReply reply, int attempt) {
        if (window()) return reply.success();
        // With 10 ms between attempts, 500 of them give the window about five seconds to appear.
        if (attempt >= 500) return reply.error("no-window", "The engine's view never got a window");
        // Shared ownership lets the timer's callback be copied without copying the reply.
        auto held = std::make_shared<veltrin::MethodReply>(std::move(reply));
        veltrin::EventLoop::current().startTimer(
            veltrin::Milliseconds(10), [this, held, attempt] { waitForWindow(std::move(*held), attempt + 1); });
    }

    void setFullScreen(HWND hwnd, bool on) {
        // A repeated "on" must stop here, or the full-screen style and placement would be saved as
        // the state to return to.
        if (on == fullScreen_.has_value()) return;
        if (on) {
            Saved saved{GetWindowLongPtrW(hwnd, GWL_STYLE), {}};
            // Windows requires the length to be filled in before the call, as with cbSize below.
            saved.placement.length = sizeof(saved.placement);
            GetWindowPlacement(hwnd, &saved.placement);
            MONITORINFO info{};
            info.cbSize = sizeof(info);
            GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info);
            SetWindowLongPtrW(hwnd, GWL_STYLE, saved.style & ~static_cast<LONG_PTR>(WS_OVERLAPPEDWINDOW));
            // The whole monitor, including the taskbar's area, which rcWork would leave out.
            const RECT& m = info.rcMonitor;
            SetWindowPos(hwnd, HWND_TOP, m.left, m.top, m.right - m.left, m.bottom - m.top,
                         SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
            fullScreen_ = saved;
        } else {
            // The style goes back before the placement, so the window is placed with its frame on.
            // The last SetWindowPos moves nothing; it makes Windows apply the changed style to the
            // frame.
            SetWindowLongPtrW(hwnd, GWL_STYLE, fullScreen_->style);
            SetWindowPlacement(hwnd, &fullScreen_->placement);
            SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
            fullScreen_.reset();
        }
    }

    struct Saved {
        LONG_PTR style;
        WINDOWPLACEMENT placement;
    };
    veltrin::PluginRegistrar& registrar_;
    std::optional<SIZE> minimum_;
    // Holding a value is what counts as full screen; isFullScreen reports just that.
    std::optional<Saved> fullScreen_;
    std::shared_ptr<veltrin::EventSink> closeRequests_;
    bool preventClose_ = false;
    bool closing_ = false;
};

}  // namespace

VELTRIN_PLUGIN_REGISTER(WindowManagerPluginRegister) {
    // Both callbacks below own the manager jointly, so it lives as long as either is held.
    auto manager = std::make_shared<WindowManager>(*registrar);
    registrar->registry().setMethodHandler(
        veltrin::plugins::kWindowManagerChannel,
        [manager](const std::string& method, const Json& args, veltrin::MethodReply reply) {
            manager->handle(method, args, std::move(reply));
        });
    const int delegate = veltrin::engineAddTopLevelMessageDelegate(
        *registrar, [manager](void*, unsigned message, std::uintptr_t, std::intptr_t lParam) {
            return manager->message(message, static_cast<LPARAM>(lParam));
        });
    // Captures the delegate's number and not the manager, so this callback does not prolong the
    // manager's life.
    registrar->onShutdown(
        [registrar, delegate] { veltrin::engineRemoveTopLevelMessageDelegate(*registrar, delegate); });
}
