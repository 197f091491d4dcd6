#include "app_main.h"

#include "engine/engine.h"
#include "engine/widgets/basic.h"
#include "page_start.h"
#include "plugin_registrant.h"
#include "veltrin_app.h"
#include "window_setup.h"

namespace veltrin::app {

Task<void> main() {
    ensureInitialized();
    // The home page is asked for first, while the window is prepared and drawn: the web
    // engine's processes start meanwhile, and the screen takes the page over as it loads.
    std::shared_ptr<internal::PageStart> page = internal::PageStart::begin();
    plugins::WindowManager windows;
    plugins::ScreenInfo screens;
    try {
        co_await windows.ensureInitialized();
        co_await internal::prepareWindow(windows, screens);
    } catch (...) {
        // A window that could not be prepared is still better than no application: the host
        // shows it after the first frame at its own size and place.
        reportUnhandledError(std::current_exception());
    }
    runApp(make<VeltrinDeliveryApp>(std::move(page)));
}

}  // namespace veltrin::app
