/*
 * Ties the engine's lifetime to that of the window. Win32Window::Create calls OnCreate once the
 * native window exists, and the controller built there sees messages ahead of the base class until
 * OnDestroy or the destructor releases it.
 */
#include "engine_host_window.h"

#include <utility>

#include "native_plugins.h"

EngineHostWindow::EngineHostWindow(const veltrin::EngineProject& project) : project(project) {}

// The base destructor's Destroy no longer reaches this class's OnDestroy, so the controller has to
// be released here.
EngineHostWindow::~EngineHostWindow() {
    if (viewController) veltrin::destroyViewController(std::move(viewController));
}

bool EngineHostWindow::OnCreate() {
    if (!Win32Window::OnCreate()) return false;

    const RECT frame = ClientArea();
    auto controller = veltrin::createViewController(frame.right - frame.left, frame.bottom - frame.top, project);
    // A controller from an earlier Create goes only once the new one is in place.
    auto previous = std::exchange(viewController, std::move(controller));
    if (previous) veltrin::destroyViewController(std::move(previous));

    veltrin::Engine* engine = viewController->engine();
    if (!engine || !viewController->view()) return false;

    RegisterNativePlugins(*engine);
    EmbedContent(static_cast<HWND>(viewController->view()));
    veltrin::engineSetNextFrameCallback(*engine, [this] { Show(); });
    // Requests a frame, since the callback above shows the window only when one arrives.
    viewController->forceRedraw();
    return true;
}

void EngineHostWindow::OnDestroy() {
    if (viewController) {
        // Emptied before the destruction, so messages that arrive meanwhile skip the engine in
        // HandleMessage.
        auto controller = std::move(viewController);
        viewController = nullptr;
        veltrin::destroyViewController(std::move(controller));
    }
    Win32Window::OnDestroy();
}

LRESULT EngineHostWindow::HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (viewController) {
        auto result = viewController->handleTopLevelMessage(hwnd, message, wParam, lParam);
        if (result) return static_cast<LRESULT>(*result);
    }
    // Tested again because the engine's handling above may have led to OnDestroy, which empties
    // the controller.
    if (message == WM_FONTCHANGE && viewController && viewController->engine()) {
        veltrin::engineReloadSystemFonts(*viewController->engine());
    }
    return Win32Window::HandleMessage(hwnd, message, wParam, lParam);
}
