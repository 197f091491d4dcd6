/*
 * Ties the engine's controller to the GTK window: made once the window exists, embedded as its
 * content, and destroyed ahead of the base class's own teardown.
 */
#include "engine_host_window.h"

#include "native_plugins.h"

EngineHostWindow::EngineHostWindow(veltrin::EngineProject project) : project(std::move(project)) {}

EngineHostWindow::~EngineHostWindow() {
    if (viewController) veltrin::destroyViewController(std::move(viewController));
}

bool EngineHostWindow::OnCreate() {
    if (!GtkHostWindow::OnCreate()) return false;
    Size client = ClientArea();
    auto created = veltrin::createViewController(client.width, client.height, project);
    // An earlier controller goes only once the new one is in place.
    std::swap(viewController, created);
    if (created) veltrin::destroyViewController(std::move(created));
    // On failure a partly usable controller stays in the member, for OnDestroy or the destructor
    // to release.
    if (!viewController || !viewController->engine() || !viewController->view()) return false;
    veltrin::Engine& engine = *viewController->engine();
    RegisterNativePlugins(engine);
    EmbedContent(static_cast<GtkWidget*>(viewController->view()));
    // Set before the redraw is forced, so the frame that reveals the hidden window cannot be
    // missed.
    veltrin::engineSetNextFrameCallback(engine, [this] { Show(); });
    viewController->forceRedraw();
    return true;
}

void EngineHostWindow::OnDestroy() {
    if (viewController) {
        // The member is emptied first, so a repeated OnDestroy finds nothing to destroy twice.
        auto controller = std::move(viewController);
        viewController.reset();
        veltrin::destroyViewController(std::move(controller));
    }
    GtkHostWindow::OnDestroy();
}
