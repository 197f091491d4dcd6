/*
 * Takes the place of the engine's host functions, the plug-in registration functions and the
 * DwmSetWindowAttribute import slot, so host code can run against them without an engine. Calls
 * leave counts, events and window handles in the state behind fakeEngine(), and title bar calls go
 * to the list behind dwmCalls(). A test sets the answers in that state first, drives the host,
 * then reads back what was recorded. The view is a real window, so its parent at a given moment
 * shows whether the host had adopted it yet.
 */
#include "fake_engine.h"

#include <memory>
#include <stdexcept>

#include "engine/engine.h"
#include "engine/host_api.h"
#include "screen_info/windows/screen_info_plugin.h"
#include "url_launcher/windows/url_launcher_plugin.h"
#include "web_view/windows/web_view_plugin.h"
#include "window_manager/windows/window_manager_plugin.h"

// One state serves the whole process, so values set or recorded by one test stay until reset() is
// called.
FakeEngineState& fakeEngine() {
    static FakeEngineState state;
    return state;
}

namespace {

constexpr wchar_t kFakeViewClass[] = L"FakeEngineView";

// Only its address is used: the host passes it around and never looks inside.
veltrin::Engine* fakeEngineObject() { return reinterpret_cast<veltrin::Engine*>(&fakeEngine()); }

class FakeController : public veltrin::EngineViewController {
public:
    FakeController(int width, int height) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = kFakeViewClass;
        // From the second controller on, registration fails because the class already exists. The
        // result is ignored, since the class from the first call still serves CreateWindowExW.
        RegisterClassW(&wc);
        // Parked in a message-only parent until the host adopts it, like the real view.
        view_ = CreateWindowExW(0, kFakeViewClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, width, height, HWND_MESSAGE,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
        fakeEngine().lastView = view_;
    }
    ~FakeController() override {
        ++fakeEngine().controllersDestroyed;
        if (view_) DestroyWindow(view_);
    }
    // The flag is read on each call, so a test can make the engine fail before or after the
    // controller is created.
    veltrin::Engine* engine() override { return fakeEngine().failEngine ? nullptr : fakeEngineObject(); }
    void* view() override { return view_; }
    std::optional<std::intptr_t> handleTopLevelMessage(void*, unsigned message, std::uintptr_t,
                                                       std::intptr_t) override {
        // With the default state the result is nullopt even when the message number matches, so
        // the host goes on to its own handling until a test sets hookResult.
        if (message == fakeEngine().hookMessage) return fakeEngine().hookResult;
        return std::nullopt;
    }
    void forceRedraw() override { fakeEngine().events.push_back("redraw"); }

private:
    HWND view_ = nullptr;
};

class FakeRegistrar : public veltrin::PluginRegistrar {
public:
    explicit FakeRegistrar(std::string name) : name_(std::move(name)) {}
    const std::string& pluginName() const override { return name_; }
    veltrin::PluginRegistry& registry() override { throw std::logic_error("not in this test"); }
    veltrin::PlatformViewRegistry& platformViews() override { throw std::logic_error("not in this test"); }
    void* topLevelWindow() override { return nullptr; }
    void* view() override { return nullptr; }
    double devicePixelRatio() override { return 1; }
    void onShutdown(std::function<void()>) override {}

private:
    std::string name_;
};

// Records both the function that was called and the name its registrar was made for, so a
// registrar handed to the wrong plug-in shows up as two names that don't belong together.
void pluginCalled(const char* name, veltrin::PluginRegistrar* registrar) {
    fakeEngine().events.push_back(std::string("plugin:") + name + "@" + (registrar ? registrar->pluginName() : "null"));
    fakeEngine().viewParentsAtPlugins.push_back(GetAncestor(fakeEngine().lastView, GA_PARENT));
}

}  // namespace

namespace veltrin {

std::unique_ptr<EngineViewController> createViewController(int width, int height, const EngineProject&) {
    ++fakeEngine().controllersCreated;
    fakeEngine().lastWidth = width;
    fakeEngine().lastHeight = height;
    return std::make_unique<FakeController>(width, height);
}

void destroyViewController(std::unique_ptr<EngineViewController> controller) { controller.reset(); }

void engineReloadSystemFonts(Engine&) { ++fakeEngine().fontReloads; }

// The callback is only stored. A test plays the engine's next frame by calling nextFrame itself.
void engineSetNextFrameCallback(Engine&, std::function<void()> callback) {
    fakeEngine().events.push_back("callback");
    fakeEngine().viewParentAtCallback = GetAncestor(fakeEngine().lastView, GA_PARENT);
    fakeEngine().nextFrame = std::move(callback);
}

PluginRegistrar* enginePluginRegistrar(Engine&, const char* pluginName) {
    // The registrars live until the process ends, so returned pointers stay valid. Growth of the
    // vector moves the owning pointers, not the registrars.
    static std::vector<std::unique_ptr<FakeRegistrar>> registrars;
    fakeEngine().events.push_back(std::string("registrar:") + pluginName);
    registrars.push_back(std::make_unique<FakeRegistrar>(pluginName));
    return registrars.back().get();
}

unsigned engineMonitorDpi(void*) { return fakeEngine().monitorDpi; }

void engineResyncOutputStreams() { ++fakeEngine().resyncs; }

}  // namespace veltrin

extern "C" void ScreenInfoPluginRegister(veltrin::PluginRegistrar* r) { pluginCalled("ScreenInfo", r); }
extern "C" void UrlLauncherPluginRegister(veltrin::PluginRegistrar* r) { pluginCalled("UrlLauncher", r); }
extern "C" void WebViewPluginRegister(veltrin::PluginRegistrar* r) { pluginCalled("WebView", r); }
extern "C" void WindowManagerPluginRegister(veltrin::PluginRegistrar* r) { pluginCalled("WindowManager", r); }

// The title bar's theme goes to DwmSetWindowAttribute; the host's calls land here instead of
// in dwmapi, so each test sees what the host asked for.
std::vector<std::pair<DWORD, BOOL>>& dwmCalls() {
    // This list is separate from FakeEngineState, so reset() leaves it alone.
    static std::vector<std::pair<DWORD, BOOL>> calls;
    return calls;
}

namespace {
HRESULT WINAPI recordDwmSetWindowAttribute(HWND, DWORD attribute, LPCVOID value, DWORD size) {
    // A value of another size is stored as -1, which differs from both TRUE and FALSE.
    BOOL flag = size == sizeof(BOOL) ? *static_cast<const BOOL*>(value) : -1;
    dwmCalls().emplace_back(attribute, flag);
    return S_OK;
}
}  // namespace

extern "C" {
// The import slot the host's call goes through.
HRESULT(WINAPI* __imp_DwmSetWindowAttribute)(HWND, DWORD, LPCVOID, DWORD) = &recordDwmSetWindowAttribute;
}
