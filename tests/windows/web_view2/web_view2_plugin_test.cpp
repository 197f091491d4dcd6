// The WebView2 module over its channel, against fake runtime objects built on the SDK's own
// interfaces: what the application sees for each thing the runtime does or fails to do.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "channel_call.h"
#include "download_receiver.h"
#include "engine/channels.h"
#include "engine/headless_loop.h"
#include "engine/plugin_registrar.h"
#include "engine/worker_pool.h"
#include "fake_web_view2.h"
#include "shortcuts.h"
#include "web_view/windows/uri_origin.h"
#include "web_view/windows/web_view2_plugin.h"
#include "web_view/windows/web_view2_texts.h"
#include "web_view_contract.h"
#include "windows_test_environment.h"

namespace {

using fakewv2::ComPtr;
using veltrin::Json;
using namespace veltrin::webview;
namespace fs = std::filesystem;
using veltrin::testkit::readFile;
using veltrin::testkit::ScopedEnvironment;
using veltrin::testkit::TemporaryProfile;

constexpr const char* kChannel = "veltrin/web_view";
constexpr HRESULT kNoRuntime = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
const std::string kRuntimeText =
    "Veltrin Delivery needs the Microsoft Edge WebView2 Runtime, which is not installed on this computer. "
    "Install it, then press Retry.";

// The runtime's entry point as the tests want it to behave.
class FakeStarter : public EnvironmentStarter {
public:
    HRESULT start(const std::wstring& dataFolder,
                  ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) override {
        ++starts;
        folders.push_back(dataFolder);
        if (FAILED(returned)) return returned;
        held = ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>::retain(handler);
        if (!holdEnvironment) completeEnvironment();
        return S_OK;
    }
    void completeEnvironment() {
        auto handler = std::move(held);
        held.reset();
        if (!handler) return;
        if (FAILED(reported)) {
            handler->Invoke(reported, nullptr);
            return;
        }
        environment = ComPtr<fakewv2::FakeEnvironment>::adopt(new fakewv2::FakeEnvironment);
        if (prepare) prepare(*environment);
        handler->Invoke(S_OK, environment.get());
    }

    HRESULT returned = S_OK;  // what start itself answers
    HRESULT reported = S_OK;  // what the completion handler gets
    bool holdEnvironment = false;
    int starts = 0;
    std::vector<std::wstring> folders;
    std::function<void(fakewv2::FakeEnvironment&)> prepare;
    ComPtr<fakewv2::FakeEnvironment> environment;
    ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> held;
};

class RecordingPlatformViews : public veltrin::PlatformViewRegistry {
public:
    void addPlatformView(int id, void* native) override { added[id] = static_cast<HWND>(native); }
    void removePlatformView(int id) override {
        added.erase(id);
        removed.push_back(id);
    }
    std::map<int, HWND> added;
    std::vector<int> removed;
};

class TestRegistrar : public veltrin::PluginRegistrar {
public:
    TestRegistrar(veltrin::PluginRegistry& registry, HWND top, HWND view)
        : registry_(registry), top_(top), view_(view) {}
    const std::string& pluginName() const override { return name_; }
    veltrin::PluginRegistry& registry() override { return registry_; }
    veltrin::PlatformViewRegistry& platformViews() override { return views; }
    void* topLevelWindow() override { return top_; }
    void* view() override { return view_; }
    double devicePixelRatio() override { return 1; }
    void onShutdown(std::function<void()>) override {}
    RecordingPlatformViews views;

private:
    std::string name_ = "web_view";
    veltrin::PluginRegistry& registry_;
    HWND top_, view_;
};

class WebView2Module : public testing::Test {
protected:
    void SetUp() override {
        top_ = CreateWindowExW(0, L"STATIC", L"Web view test", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 50, 50, 900, 700,
                               nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(top_, nullptr);
        view_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 900, 700, top_,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
        registrar_ = std::make_unique<TestRegistrar>(registry_, top_, view_);
        auto starter = std::make_unique<FakeStarter>();
        starter_ = starter.get();
        plugin_ = std::make_shared<WebView2Plugin>(*registrar_, std::move(starter), [this] { return dataFolder_; });
        registerWebView2Plugin(*registrar_, plugin_);
    }
    void TearDown() override {
        plugin_->shutDown();
        loop().runUntilIdle();
        if (top_) DestroyWindow(top_);
    }

    // "value:<json>" or "error:<code>:<text>"; "pending" when no reply came.
    std::string call(const std::string& method, Json args = Json::object()) {
        veltrin::testkit::ChannelCall call(registry_, kChannel, method, std::move(args));
        loop().runUntil([&] { return call.done(); }, veltrin::Milliseconds(2000));
        return call.done() ? call.outcome() : "pending";
    }
    int create() { return Json::parse(call("create").substr(6))["viewId"]; }
    // A view whose start succeeded, with its fakes.
    int started() {
        const int id = create();
        EXPECT_EQ(call("initialize", {{"viewId", id}}), "value:null");
        return id;
    }
    fakewv2::FakeController& controller() { return *starter_->environment->controller; }
    fakewv2::FakeWebView& page() { return *controller().webView; }

    // Every event of one of the view's event channels, as it arrives.
    std::vector<Json>& listen(int id, const std::string& name) {
        auto& into = events_[name];
        auto& errors = errors_[name];
        subscriptions_.push_back(registry_.events(std::string(kChannel) + "/" + std::to_string(id) + "/" + name)
                                     .listen([&into](const Json& e) { into.push_back(e); },
                                             [&into, &errors](std::exception_ptr error) {
                                                 into.push_back("error");
                                                 try {
                                                     std::rethrow_exception(error);
                                                 } catch (const veltrin::ChannelError& e) {
                                                     errors.push_back(Json{{"code", e.code()}, {"message", e.what()}});
                                                 } catch (...) {}
                                             }));
        return into;
    }
    // The error events' codes and messages of a channel listen() follows.
    std::vector<Json>& listenForErrors(int, const std::string& name) { return errors_[name]; }
    // What the module handed to workers (the pages' messages are parsed there) has come back.
    void settle() {
        veltrin::WorkerPool::shared().waitUntilIdle();
        loop().runUntilIdle();
    }

    veltrin::HeadlessLoop& loop() { return loop_; }

    // The loop is current until everything else of the test has gone; a worker that posts to it
    // later is refused by its handle.
    veltrin::HeadlessLoop loop_;
    veltrin::CurrentLoop current_{loop_};
    veltrin::PluginRegistry registry_{loop_};
    HWND top_ = nullptr, view_ = nullptr;
    std::unique_ptr<TestRegistrar> registrar_;
    FakeStarter* starter_ = nullptr;
    std::shared_ptr<WebView2Plugin> plugin_;
    std::wstring dataFolder_ = L"C:\\users\\test\\Local\\Veltrin Delivery\\WebView2";
    std::map<std::string, std::vector<Json>> events_, errors_;
    std::vector<veltrin::Subscription> subscriptions_;
};

// --- Texts --------------------------------------------------------------------------------

struct TextCase {
    HRESULT code;
    std::vector<std::string> contains;
};

TEST(StartFailureTexts, SayWhatTheUserCanDo) {
    const TextCase cases[] = {
        {kNoRuntime, {kRuntimeText}},
        {kLoaderMissing, {"WebView2Loader.dll is missing", "Reinstall Veltrin Delivery"}},
        {E_ACCESSDENIED, {"The web view could not start (error 0x80070005: ", ")."}},
        {E_OUTOFMEMORY, {"0x8007000E"}},
        {static_cast<HRESULT>(0x80AB1234), {"The web view could not start (error 0x80AB1234)."}},
    };
    for (const auto& c : cases)
        for (const auto& part : c.contains)
            EXPECT_NE(describeStartFailure(c.code).find(part), std::string::npos)
                << std::hex << c.code << ": " << describeStartFailure(c.code);
    // The system's words stand without its trailing full stop and line break.
    const std::string denied = describeStartFailure(E_ACCESSDENIED);
    EXPECT_EQ(denied.find('\n'), std::string::npos);
    EXPECT_EQ(denied.find(".)."), std::string::npos) << denied;
}

// --- Origins ------------------------------------------------------------------------------

TEST(Origins, AreSchemeHostAndPortOfTheSource) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://erp.veltrin-delivery.com/orders?week=3#top", "https://erp.veltrin-delivery.com"},
        {"HTTPS://ERP.Example.COM:443/", "https://erp.example.com"},
        {"http://example.com:80/x", "http://example.com"},
        {"https://example.com:8443/x", "https://example.com:8443"},
        {"https://example.com:0443/", "https://example.com"},
        {"http://127.0.0.1:47800/", "http://127.0.0.1:47800"},
        {"http://[::1]:8080/page", "http://[::1]:8080"},
        {"https://user:secret@example.com/", "https://example.com"},
        {"https://evil.example@erp.veltrin-delivery.com/", "https://erp.veltrin-delivery.com"},
        {"https://erp.veltrin-delivery.com.evil.example/", "https://erp.veltrin-delivery.com.evil.example"},
        {"about:blank", ""},
        {"data:text/html,<p>hi</p>", ""},
        {"file:///C:/Users/test/page.html", ""},
        {"https://", ""},
        {"https://host:12ab/", ""},
        {"not a uri", ""},
        {"", ""},
    };
    for (const auto& [uri, origin] : cases) EXPECT_EQ(originOf(uri), origin) << uri;
}

// --- Starting -----------------------------------------------------------------------------

struct StartCase {
    const char* name;
    std::function<void(FakeStarter&, std::wstring& folder)> arrange;
    std::string text;  // part of the initialise error
};

TEST_F(WebView2Module, EveryWayTheStartFailsEndsTheInitialiseWithItsText) {
    const StartCase cases[] = {
        {"no runtime, told at once and never through the handler",
         [](FakeStarter& s, std::wstring&) { s.returned = kNoRuntime; }, kRuntimeText},
        {"no runtime, told through the handler", [](FakeStarter& s, std::wstring&) { s.reported = kNoRuntime; },
         kRuntimeText},
        {"loader missing", [](FakeStarter& s, std::wstring&) { s.returned = kLoaderMissing; }, "Reinstall"},
        {"environment refused", [](FakeStarter& s, std::wstring&) { s.reported = E_ACCESSDENIED; }, "0x80070005"},
        {"controller call refused",
         [](FakeStarter& s, std::wstring&) { s.prepare = [](fakewv2::FakeEnvironment& e) { e.callResult = E_FAIL; }; },
         "0x80004005"},
        {"controller failed later",
         [](FakeStarter& s, std::wstring&) {
             s.prepare = [](fakewv2::FakeEnvironment& e) { e.controllerResult = E_OUTOFMEMORY; };
         },
         "0x8007000E"},
        {"no data folder", [](FakeStarter&, std::wstring& folder) { folder.clear(); }, "data folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        *starter_ = FakeStarter();
        dataFolder_ = L"C:\\data";
        c.arrange(*starter_, dataFolder_);
        const int id = create();
        const std::string outcome = call("initialize", {{"viewId", id}});
        EXPECT_EQ(outcome.rfind("error:initialize-failed:", 0), 0u) << outcome;
        EXPECT_NE(outcome.find(c.text), std::string::npos) << outcome;
        EXPECT_TRUE(registrar_->views.added.empty());
        // The view answers as one that never started.
        EXPECT_EQ(call("loadUrl", {{"viewId", id}, {"url", "https://example.com/"}}).rfind("error:not-initialized", 0),
                  0u);
        EXPECT_EQ(call("dispose", {{"viewId", id}}), "value:null");
    }
}

TEST_F(WebView2Module, ARetryStartsTheRuntimeAgainInTheUsersDataFolder) {
    starter_->returned = kNoRuntime;
    const int id = create();
    EXPECT_NE(call("initialize", {{"viewId", id}}).find(kRuntimeText), std::string::npos);
    starter_->returned = S_OK;
    EXPECT_EQ(call("initialize", {{"viewId", id}}), "value:null");
    EXPECT_EQ(starter_->starts, 2);
    EXPECT_EQ(starter_->folders.back(), dataFolder_);
}

TEST_F(WebView2Module, TheInitialiseWaitsForTheRuntimeAndADisposeEndsIt) {
    starter_->holdEnvironment = true;
    const int id = create();
    std::string outcome;
    auto body = [&]() -> veltrin::Task<void> {
        try {
            auto reply = registry_.invoke(kChannel, "initialize", Json{{"viewId", id}});
            co_await reply;
            outcome = "value";
        } catch (const veltrin::ChannelError& e) {
            outcome = e.code();
        }
    };
    auto task = body();
    settle();
    EXPECT_EQ(outcome, "");
    EXPECT_EQ(call("dispose", {{"viewId", id}}), "value:null");
    settle();
    EXPECT_EQ(outcome, "initialize-failed");
    // The runtime answering late reaches nothing.
    starter_->completeEnvironment();
    settle();
    EXPECT_FALSE(starter_->environment->controller);
}

TEST_F(WebView2Module, TheControllerLivesInAHostWindowThatTheEngineFits) {
    const int id = started();
    ASSERT_EQ(registrar_->views.added.count(id), 1u);
    HWND host = registrar_->views.added[id];
    EXPECT_EQ(controller().parent, host);
    EXPECT_EQ(GetParent(host), view_);
    EXPECT_FALSE(controller().visible);  // hidden until the engine lays it out

    // The engine places the host window in physical pixels; the controller follows it.
    SetWindowPos(host, nullptr, 0, 64, 640, 410, SWP_NOZORDER | SWP_SHOWWINDOW);
    EXPECT_EQ(controller().bounds.right, 640);
    EXPECT_EQ(controller().bounds.bottom, 410);
    EXPECT_EQ(controller().bounds.left, 0);
    EXPECT_EQ(controller().bounds.top, 0);
    EXPECT_TRUE(controller().visible);
    SetWindowPos(host, nullptr, 0, 96, 960, 615, SWP_NOZORDER);  // the same rectangle at 150 %
    EXPECT_EQ(controller().bounds.right, 960);
    EXPECT_EQ(controller().bounds.bottom, 615);
    // Minimised: hidden, its size kept whatever the content is given meanwhile; restored:
    // shown and fitted again.
    SendMessageW(top_, WM_SIZE, SIZE_MINIMIZED, 0);
    EXPECT_FALSE(controller().visible);
    SetWindowPos(host, nullptr, 0, 0, 0, 0, SWP_NOZORDER);
    EXPECT_EQ(controller().bounds.right, 960);
    EXPECT_EQ(controller().bounds.bottom, 615);
    EXPECT_FALSE(controller().visible);
    SetWindowPos(host, nullptr, 0, 96, 960, 615, SWP_NOZORDER);
    SendMessageW(top_, WM_SIZE, SIZE_RESTORED, MAKELPARAM(900, 700));
    EXPECT_TRUE(controller().visible);
    EXPECT_EQ(controller().bounds.right, 960);
    ShowWindow(host, SW_HIDE);
    EXPECT_FALSE(controller().visible);

    // The top-level window's moves are told to the runtime.
    const int movesBefore = controller().parentMoves;
    SetWindowPos(top_, nullptr, 120, 90, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_GT(controller().parentMoves, movesBefore);
}

// Two views in one window each hear the window move: each has a subclass of its own.
TEST_F(WebView2Module, EveryViewInTheWindowHearsItMove) {
    started();
    auto first = ComPtr<fakewv2::FakeController>::retain(&controller());
    started();
    fakewv2::FakeController& second = controller();
    ASSERT_NE(first.get(), &second);
    const int firstBefore = first->parentMoves, secondBefore = second.parentMoves;
    SetWindowPos(top_, nullptr, 130, 95, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_GT(first->parentMoves, firstBefore) << "the first view lost the window's moves to the second";
    EXPECT_GT(second.parentMoves, secondBefore);
}

TEST_F(WebView2Module, BackgroundColoursAreOpaqueOrTransparent) {
    const int id = started();
    const std::pair<std::uint32_t, COREWEBVIEW2_COLOR> cases[] = {
        {0xFFFFFFFFu, {255, 255, 255, 255}},    {0xFF102030u, {255, 0x10, 0x20, 0x30}}, {0x00000000u, {0, 0, 0, 0}},
        {0x80102030u, {255, 0x10, 0x20, 0x30}}, {0x7F102030u, {0, 0x10, 0x20, 0x30}},
    };
    for (const auto& [argb, color] : cases) {
        EXPECT_EQ(call("setBackgroundColor", {{"viewId", id}, {"argb", argb}}), "value:null");
        const COREWEBVIEW2_COLOR set = controller().background;
        EXPECT_EQ(set.A, color.A) << std::hex << argb;
        EXPECT_EQ(set.R, color.R) << std::hex << argb;
        EXPECT_EQ(set.G, color.G) << std::hex << argb;
        EXPECT_EQ(set.B, color.B) << std::hex << argb;
    }
}

TEST_F(WebView2Module, TheScriptIsAddedOnceTheRuntimeSaysSo) {
    const int id = started();
    page().holdScripts = true;
    std::string outcome;
    auto body = [&]() -> veltrin::Task<void> {
        auto reply = registry_.invoke(kChannel, "addScriptToExecuteOnDocumentCreated",
                                      Json{{"viewId", id}, {"script", "window.bridge = 'ü';"}});
        Json v = co_await reply;
        outcome = v.dump();
    };
    auto task = body();
    settle();
    EXPECT_EQ(outcome, "");
    // After the module's own, which every view has from its start.
    ASSERT_EQ(page().scripts.size(), 2u);
    EXPECT_EQ(page().scripts[0], widen(WebView2Instance::refusedLinkScript()));
    EXPECT_EQ(page().scripts[1], L"window.bridge = '\u00fc';");
    page().completeScripts(S_OK);
    settle();
    EXPECT_EQ(Json::parse(outcome).count("id"), 1u) << outcome;

    page().holdScripts = false;
    page().holdScripts = true;
    std::string failed;
    auto second = [&]() -> veltrin::Task<void> {
        try {
            auto reply = registry_.invoke(kChannel, "addScriptToExecuteOnDocumentCreated",
                                          Json{{"viewId", id}, {"script", "x"}});
            co_await reply;
        } catch (const veltrin::ChannelError& e) {
            failed = e.code();
        }
    };
    auto task2 = second();
    page().completeScripts(E_ACCESSDENIED);
    settle();
    EXPECT_EQ(failed, "script-failed");
}

// The calls every edition answers alike (web_view_contract.h), here with the runtime's fakes.
TEST_F(WebView2Module, AnswersEachCallAsEveryEditionDoes) {
    auto run = [this](const std::vector<veltrin::testkit::WebViewContractCase>& cases, int id) {
        veltrin::testkit::runWebViewContract(
            cases, id, [this](const std::string& method, Json arguments) { return call(method, std::move(arguments)); },
            [](const std::string& what, const std::string& outcome, const std::string& expected) {
                ADD_FAILURE() << what << ": " << outcome << ", not " << expected;
            });
    };
    run(veltrin::testkit::webViewContractBeforeTheStart(), create());
    run(veltrin::testkit::webViewContractOnAStartedView(), started());
    run(veltrin::testkit::webViewContractWithoutAView(), 999);
}

TEST_F(WebView2Module, LoadsAddressesAndRefusesWhatIsNone) {
    const int id = started();
    EXPECT_EQ(call("loadUrl", {{"viewId", id}, {"url", "https://erp.veltrin-delivery.com/"}}), "value:null");
    ASSERT_EQ(page().navigated.size(), 1u);
    EXPECT_EQ(page().navigated[0], L"https://erp.veltrin-delivery.com/");
    EXPECT_EQ(call("loadUrl", {{"viewId", id}, {"url", "no address"}}).rfind("error:load-failed:", 0), 0u);
    EXPECT_EQ(page().navigated.size(), 1u);

    EXPECT_EQ(call("goBack", {{"viewId", id}}), "value:null");
    EXPECT_EQ(page().backs, 0);  // nothing to go back to
    page().canGoBack = TRUE;
    EXPECT_EQ(call("goBack", {{"viewId", id}}), "value:null");
    EXPECT_EQ(page().backs, 1);
    EXPECT_EQ(call("reload", {{"viewId", id}}), "value:null");
    EXPECT_EQ(page().reloads, 1);
}

// The SDK's own loader, copied beside this program, on a machine without the runtime (as Wine
// is): it answers at once and never calls back; a second try answers the same.
TEST_F(WebView2Module, TheRealLoaderWithoutARuntimeSaysToInstallIt) {
    ScopedEnvironment noRuntimeFolder(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER");
    noRuntimeFolder.unset();
    auto real = std::make_shared<WebView2Plugin>(*registrar_, makeLoaderStarter(), [this] { return dataFolder_; });
    registerWebView2Plugin(*registrar_, real);
    const int id = create();
    EXPECT_EQ(call("initialize", {{"viewId", id}}), "error:initialize-failed:" + kRuntimeText);
    EXPECT_EQ(call("initialize", {{"viewId", id}}), "error:initialize-failed:" + kRuntimeText);
    EXPECT_TRUE(registrar_->views.added.empty());
    real->shutDown();
}

TEST(WebView2Loader, StaysLoadedForTheLifeOfTheProcess) {
    ScopedEnvironment noRuntimeFolder(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER");
    noRuntimeFolder.unset();
    {
        auto starter = makeLoaderStarter();
        starter->start(L"", nullptr);
        ASSERT_NE(GetModuleHandleW(L"WebView2Loader.dll"), nullptr);
    }
    EXPECT_NE(GetModuleHandleW(L"WebView2Loader.dll"), nullptr) << "freed while a start could still be pending";
}

// --- Events -------------------------------------------------------------------------------

enum class Step { start, done, failed, cancelled };

TEST_F(WebView2Module, NavigationEventsBecomeLoadingStates) {
    const std::pair<std::vector<Step>, std::vector<std::string>> cases[] = {
        {{Step::start, Step::done}, {"loading", "committed", "navigationCompleted"}},
        // A failed load brings no page: the application shows its error view (load_failed).
        {{Step::start, Step::failed}, {"loading", "none"}},
        {{Step::start, Step::cancelled}, {"loading", "none"}},
        {{Step::start, Step::start, Step::done}, {"loading", "loading", "committed", "navigationCompleted"}},
    };
    const int id = started();
    auto& states = listen(id, "loading_state");
    for (const auto& [steps, expected] : cases) {
        states.clear();
        for (Step s : steps) {
            if (s == Step::start) {
                auto args = ComPtr<fakewv2::NavigationStartingArgs>::adopt(
                    new fakewv2::NavigationStartingArgs(L"https://erp.veltrin-delivery.com/"));
                page().NavigationStarting.fire(static_cast<ICoreWebView2*>(&page()), args.get());
                EXPECT_FALSE(args->cancel);
            } else {
                const BOOL ok = s == Step::done;
                auto status = s == Step::cancelled ? COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED
                              : ok                 ? COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN
                                                   : COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED;
                auto args =
                    ComPtr<fakewv2::NavigationCompletedArgs>::adopt(new fakewv2::NavigationCompletedArgs(ok, status));
                page().NavigationCompleted.fire(static_cast<ICoreWebView2*>(&page()), args.get());
            }
        }
        settle();
        std::vector<std::string> got;
        for (const auto& e : states) got.push_back(e.get<std::string>());
        EXPECT_EQ(got, expected);
    }
}

// The runtime starts a new navigation before it ends the one it replaces (cancelled): the
// progress goes on for the newer one.
TEST_F(WebView2Module, AReplacedNavigationsEndLeavesTheNewerOneLoading) {
    const int id = started();
    auto& states = listen(id, "loading_state");
    auto start = [&](UINT64 navigation) {
        auto args = ComPtr<fakewv2::NavigationStartingArgs>::adopt(
            new fakewv2::NavigationStartingArgs(L"https://erp.veltrin-delivery.com/", navigation));
        page().NavigationStarting.fire(static_cast<ICoreWebView2*>(&page()), args.get());
    };
    auto end = [&](UINT64 navigation, BOOL ok, COREWEBVIEW2_WEB_ERROR_STATUS status) {
        auto args = ComPtr<fakewv2::NavigationCompletedArgs>::adopt(
            new fakewv2::NavigationCompletedArgs(ok, status, 0, navigation));
        page().NavigationCompleted.fire(static_cast<ICoreWebView2*>(&page()), args.get());
    };
    start(11);
    start(12);
    end(11, FALSE, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED);
    settle();
    std::vector<std::string> got;
    for (const auto& e : states) got.push_back(e.get<std::string>());
    EXPECT_EQ(got, (std::vector<std::string>{"loading", "loading"}));
    end(12, TRUE, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN);
    // The newest one cancelled (Esc, window.stop()) ends the progress.
    start(13);
    end(13, FALSE, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED);
    settle();
    got.clear();
    for (const auto& e : states) got.push_back(e.get<std::string>());
    EXPECT_EQ(got,
              (std::vector<std::string>{"loading", "loading", "committed", "navigationCompleted", "loading", "none"}));
}

TEST_F(WebView2Module, WebMessagesCarryTheirValueAndTheSendersOrigin) {
    const int id = started();
    auto& messages = listen(id, "messages");
    const std::tuple<const wchar_t*, const wchar_t*, Json> cases[] = {
        {L"https://erp.veltrin-delivery.com/orders", LR"({"type":"download","fileName":"a.csv"})",
         Json{{"data", {{"type", "download"}, {"fileName", "a.csv"}}},
              {"origin", "https://erp.veltrin-delivery.com"},
              {"url", "https://erp.veltrin-delivery.com/orders"}}},
        {L"https://other.example:8443/x", L"\"text\"",
         Json{{"data", "text"}, {"origin", "https://other.example:8443"}, {"url", "https://other.example:8443/x"}}},
        {L"about:blank", L"[1,2]", Json{{"data", {1, 2}}, {"origin", ""}, {"url", "about:blank"}}},
    };
    for (const auto& [source, json, expected] : cases) {
        auto args = ComPtr<fakewv2::WebMessageArgs>::adopt(new fakewv2::WebMessageArgs(source, json));
        page().WebMessageReceived.fire(static_cast<ICoreWebView2*>(&page()), args.get());
    }
    auto bad = ComPtr<fakewv2::WebMessageArgs>::adopt(new fakewv2::WebMessageArgs(L"https://a.example/", L"{nope"));
    page().WebMessageReceived.fire(static_cast<ICoreWebView2*>(&page()), bad.get());
    settle();
    ASSERT_EQ(messages.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(messages[i], std::get<2>(cases[i]));
    EXPECT_EQ(messages[3], "error");

    // A piece of a download is answered to the page once taken (the page waits for it before the
    // next); nothing else is.
    EXPECT_TRUE(page().postedToPage.empty());
    messages.clear();
    auto piece = ComPtr<fakewv2::WebMessageArgs>::adopt(new fakewv2::WebMessageArgs(
        L"https://erp.veltrin-delivery.com/orders", LR"({"type":"downloadChunk","id":"k2-x","seq":4,"data":"QUJD"})"));
    page().WebMessageReceived.fire(static_cast<ICoreWebView2*>(&page()), piece.get());
    settle();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]["data"]["seq"], 4);
    ASSERT_EQ(page().postedToPage.size(), 1u);
    EXPECT_EQ(Json::parse(narrow(page().postedToPage[0])), (Json{{"veltrinTaken", {{"id", "k2-x"}, {"seq", 4}}}}));

    // Once the application names the senders it takes, another origin's message is refused
    // unread (an error naming its origin), in its place among the others.
    EXPECT_EQ(call("setTrustedOrigins", {{"viewId", id}, {"origins", {"https://erp.veltrin-delivery.com"}}}),
              "value:null");
    auto& errors = listenForErrors(id, "messages");
    messages.clear();
    for (const auto& [source, json, expected] : cases) {
        auto args = ComPtr<fakewv2::WebMessageArgs>::adopt(new fakewv2::WebMessageArgs(source, json));
        page().WebMessageReceived.fire(static_cast<ICoreWebView2*>(&page()), args.get());
    }
    settle();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], std::get<2>(cases[0]));
    EXPECT_EQ(messages[1], "error");
    EXPECT_EQ(messages[2], "error");
    ASSERT_GE(errors.size(), 2u);
    EXPECT_EQ(errors[errors.size() - 2],
              (Json{{"code", "untrusted-sender"}, {"message", "https://other.example:8443"}}));
    EXPECT_EQ(errors.back(), (Json{{"code", "untrusted-sender"}, {"message", ""}}));
}

TEST_F(WebView2Module, PopUpsFollowThePolicy) {
    const int id = started();
    struct Case {
        const char* policy;
        BOOL handled;
        std::size_t navigations;
    };
    const Case cases[] = {{"deny", TRUE, 0}, {"sameWindow", TRUE, 1}, {"allow", FALSE, 0}};
    auto& offered = listen(id, "new_windows");
    for (const auto& c : cases) {
        page().navigated.clear();
        offered.clear();
        EXPECT_EQ(call("setPopupWindowPolicy", {{"viewId", id}, {"policy", c.policy}}), "value:null");
        auto args = ComPtr<fakewv2::NewWindowArgs>::adopt(new fakewv2::NewWindowArgs(L"https://pop.example/up"));
        page().NewWindowRequested.fire(static_cast<ICoreWebView2*>(&page()), args.get());
        settle();
        EXPECT_EQ(args->handled, c.handled) << c.policy;
        EXPECT_EQ(page().navigated.size(), c.navigations) << c.policy;
        // Only a window kept shut is offered to the application, with its address.
        if (std::string(c.policy) == "deny") {
            ASSERT_EQ(offered.size(), 1u);
            EXPECT_EQ(offered[0].at("url"), "https://pop.example/up");
            EXPECT_TRUE(offered[0].contains("origin"));
        } else {
            EXPECT_TRUE(offered.empty()) << c.policy;
        }
    }
}

// A page's request for a permission waits, with the runtime's own question kept away, for the
// application's answer; kinds the application never asks about are settled at once.
TEST_F(WebView2Module, PermissionRequestsWaitForTheApplicationsAnswer) {
    const int id = started();
    auto& asked = listen(id, "permission_requests");
    auto request = [&](COREWEBVIEW2_PERMISSION_KIND kind, const wchar_t* uri) {
        auto args = ComPtr<fakewv2::PermissionArgs>::adopt(new fakewv2::PermissionArgs(kind, uri));
        page().PermissionRequested.fire(static_cast<ICoreWebView2*>(&page()), args.get());
        settle();
        return args;
    };
    const struct {
        COREWEBVIEW2_PERMISSION_KIND kind;
        const char* name;
        bool allow;
    } cases[] = {
        {COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS, "notifications", true},
        {COREWEBVIEW2_PERMISSION_KIND_GEOLOCATION, "geolocation", false},
        {COREWEBVIEW2_PERMISSION_KIND_CAMERA, "camera", true},
        {COREWEBVIEW2_PERMISSION_KIND_MICROPHONE, "microphone", false},
    };
    for (const auto& c : cases) {
        asked.clear();
        auto args = request(c.kind, L"https://ERP.example:443/orders/7?x=1");
        ASSERT_EQ(asked.size(), 1u) << c.name;
        // The asking document's origin, as the application compares origins.
        EXPECT_EQ(asked[0].at("origin"), "https://erp.example") << c.name;
        EXPECT_EQ(asked[0].at("kinds"), Json::array({c.name}));
        ASSERT_TRUE(args->deferral) << c.name;
        EXPECT_EQ(args->deferral->completions, 0) << "answered before the application: " << c.name;
        EXPECT_EQ(
            call("answerPermission", {{"viewId", id}, {"requestId", asked[0].at("requestId")}, {"allow", c.allow}}),
            "value:null");
        EXPECT_EQ(args->state, c.allow ? COREWEBVIEW2_PERMISSION_STATE_ALLOW : COREWEBVIEW2_PERMISSION_STATE_DENY)
            << c.name;
        EXPECT_EQ(args->deferral->completions, 1) << c.name;
        // A second answer to the same request changes nothing.
        EXPECT_EQ(call("answerPermission", {{"viewId", id}, {"requestId", asked[0].at("requestId")}, {"allow", true}}),
                  "value:null");
        EXPECT_EQ(args->deferral->completions, 1) << c.name;
    }

    asked.clear();
    const struct {
        COREWEBVIEW2_PERMISSION_KIND kind;
        COREWEBVIEW2_PERMISSION_STATE state;
    } settled[] = {
        {COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ, COREWEBVIEW2_PERMISSION_STATE_DENY},
        {COREWEBVIEW2_PERMISSION_KIND_OTHER_SENSORS, COREWEBVIEW2_PERMISSION_STATE_DENY},
        {COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION, COREWEBVIEW2_PERMISSION_STATE_DENY},
        {COREWEBVIEW2_PERMISSION_KIND_MULTIPLE_AUTOMATIC_DOWNLOADS, COREWEBVIEW2_PERMISSION_STATE_ALLOW},
        {COREWEBVIEW2_PERMISSION_KIND_AUTOPLAY, COREWEBVIEW2_PERMISSION_STATE_DEFAULT},
    };
    for (const auto& c : settled) {
        auto args = request(c.kind, L"https://erp.example/");
        EXPECT_EQ(args->state, c.state) << c.kind;
        EXPECT_FALSE(args->deferral) << c.kind;
    }
    EXPECT_TRUE(asked.empty());

    for (const Json& bad : {Json{{"viewId", id}}, Json{{"viewId", id}, {"requestId", "1"}, {"allow", true}},
                            Json{{"viewId", id}, {"requestId", 1}, {"allow", 1}}})
        EXPECT_EQ(call("answerPermission", bad).rfind("error:invalid-argument", 0), 0u) << bad.dump();

    // A request still waiting when the view goes is refused, never left hanging.
    auto waiting = request(COREWEBVIEW2_PERMISSION_KIND_CAMERA, L"https://erp.example/");
    EXPECT_EQ(call("dispose", {{"viewId", id}}), "value:null");
    EXPECT_EQ(waiting->state, COREWEBVIEW2_PERMISSION_STATE_DENY);
    EXPECT_EQ(waiting->deferral->completions, 1);
}

// The runtime's context menu keeps editing, copying and the page's own commands; the browser's
// entries (new windows, Save as, Inspect) and any the list does not know go, with the
// separators they leave stray.
TEST_F(WebView2Module, TheContextMenuKeepsOnlyWhatWorksInOneWindow) {
    started();
    const struct {
        std::vector<std::wstring> offered, kept;
    } cases[] = {
        {{L"back", L"forward", L"reload", L"", L"saveAs", L"print", L"createQrCode", L"", L"inspectElement"},
         {L"back", L"forward", L"reload", L"", L"print"}},
        {{L"openLinkInNewWindow", L"copyLinkLocation", L"saveLinkAs", L"", L"copy", L"", L"inspectElement"},
         {L"copyLinkLocation", L"", L"copy"}},
        {{L"emoji", L"", L"undo", L"redo", L"", L"cut", L"copy", L"paste", L"pasteAsPlainText", L"selectAll", L"",
          L"readAloud", L"share", L"inspectElement"},
         {L"emoji", L"", L"undo", L"redo", L"", L"cut", L"copy", L"paste", L"pasteAsPlainText", L"selectAll"}},
        {{L"", L"saveImageAs", L"", L"", L"copyImage"}, {L"copyImage"}},
        {{L"webCapture", L"", L"inspectElement"}, {}},
    };
    for (const auto& c : cases) {
        auto args = ComPtr<fakewv2::ContextMenuArgs>::adopt(new fakewv2::ContextMenuArgs(c.offered));
        page().ContextMenuRequested.fire(static_cast<ICoreWebView2*>(&page()), args.get());
        EXPECT_EQ(args->names(), c.kept);
    }
}

// The runtime runs a page's beforeunload only when the page is left: tryClose leaves it for a
// blank page, whose start is the page's (and its user's) yes and is cancelled, so the page stays
// until the window goes. "Stay" starts nothing and sends nothing.
TEST_F(WebView2Module, TryCloseAsksThePageByLeavingItAndClosesOnlyWhenItGoes) {
    const int id = started();
    auto& allowed = listen(id, "close_allowed");
    auto start = [&](const wchar_t* uri) {
        auto args = ComPtr<fakewv2::NavigationStartingArgs>::adopt(new fakewv2::NavigationStartingArgs(uri));
        page().NavigationStarting.fire(static_cast<ICoreWebView2*>(&page()), args.get());
        settle();
        return args->cancel;
    };
    page().navigated.clear();
    EXPECT_EQ(call("tryClose", {{"viewId", id}}), "value:null");
    ASSERT_EQ(page().navigated.size(), 1u);
    EXPECT_EQ(page().navigated[0], L"about:blank");
    EXPECT_TRUE(allowed.empty()) << "closed before the page answered";

    // The user stayed and followed a link: that navigation goes ahead, and no close comes of it.
    EXPECT_FALSE(start(L"https://erp.veltrin-delivery.com/orders"));
    EXPECT_TRUE(allowed.empty());
    // A page's own blank navigation later is no answer to a question no longer asked.
    EXPECT_FALSE(start(L"about:blank"));
    EXPECT_TRUE(allowed.empty());

    EXPECT_EQ(call("tryClose", {{"viewId", id}}), "value:null");
    EXPECT_TRUE(start(L"about:blank")) << "the blank page replaced the page";
    EXPECT_EQ(allowed.size(), 1u);
}

// The page's process failing is the application's to decide on (one policy for both
// editions); the plug-in neither reloads nor gives up by itself. Only the runtime's own end
// stops the view.
TEST_F(WebView2Module, ProcessFailuresAreReportedForTheApplicationToDecide) {
    struct Case {
        COREWEBVIEW2_PROCESS_FAILED_KIND kind;
        COREWEBVIEW2_PROCESS_FAILED_REASON reason;
        const char* processFailed;  // the reason sent, or null
        bool stopped;
    };
    const Case cases[] = {
        {COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED, COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED, "crashed",
         false},
        {COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED, COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED,
         "crashed", false},
        {COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED, COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY,
         "memory", false},
        {COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED, COREWEBVIEW2_PROCESS_FAILED_REASON_TERMINATED, "other",
         false},
        // Busy is not failed (see the responsiveness test).
        {COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE, COREWEBVIEW2_PROCESS_FAILED_REASON_UNRESPONSIVE,
         nullptr, false},
        // Helper processes come back by themselves; a frame's process takes only that frame.
        {COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED, COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED, nullptr,
         false},
        {COREWEBVIEW2_PROCESS_FAILED_KIND_UTILITY_PROCESS_EXITED, COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED, nullptr,
         false},
        {COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED, COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED,
         nullptr, false},
        {COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED, COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED, nullptr,
         true},
    };
    const int id = started();
    auto& failures = listen(id, "process_failed");
    auto& stopped = listen(id, "stopped");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.reason));
        failures.clear();
        stopped.clear();
        // Twice in a row: the plug-in keeps no count of its own.
        for (int i = 0; i < 2; ++i) {
            auto args = ComPtr<fakewv2::ProcessFailedArgs>::adopt(new fakewv2::ProcessFailedArgs(c.kind, c.reason));
            page().ProcessFailed.fire(static_cast<ICoreWebView2*>(&page()), args.get());
        }
        settle();
        if (c.processFailed) {
            ASSERT_EQ(failures.size(), 2u);
            EXPECT_EQ(failures[0], (Json{{"reason", c.processFailed}}));
        } else {
            EXPECT_TRUE(failures.empty());
        }
        ASSERT_EQ(stopped.size(), c.stopped ? 2u : 0u);
        if (c.stopped) {
            EXPECT_EQ(stopped[0]["message"], describeProcessFailure());
        }
        EXPECT_EQ(page().reloads, 0);
    }
}

// The runtime reports a busy page again every few seconds and never says when it answers: the
// application hears once that it stopped answering, and once that it answers again, when a
// script sent to it completes. Nothing is reloaded for it; a crash of the busy page ends it.
TEST_F(WebView2Module, ABusyPageIsToldOnceAndAgainWhenItAnswers) {
    const int id = started();
    auto& responsiveness = listen(id, "responsiveness");
    auto& failures = listen(id, "process_failed");
    auto reportBusy = [&](int times) {
        for (int i = 0; i < times; ++i) {
            auto args = ComPtr<fakewv2::ProcessFailedArgs>::adopt(
                new fakewv2::ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE,
                                               COREWEBVIEW2_PROCESS_FAILED_REASON_UNRESPONSIVE));
            page().ProcessFailed.fire(static_cast<ICoreWebView2*>(&page()), args.get());
        }
        settle();
    };
    const Json notAnswering{{"responsive", false}}, answering{{"responsive", true}};

    page().busy = true;
    reportBusy(3);
    EXPECT_EQ(responsiveness, (std::vector<Json>{notAnswering}));
    EXPECT_EQ(page().waitingExecutions.size(), 1u) << "one script waits for the page, not one per report";
    page().answerAgain();
    settle();
    EXPECT_EQ(responsiveness, (std::vector<Json>{notAnswering, answering}));

    // Busy again, then its process dies: the page that did not answer is gone.
    page().busy = true;
    reportBusy(2);
    auto crash = ComPtr<fakewv2::ProcessFailedArgs>::adopt(new fakewv2::ProcessFailedArgs(
        COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED, COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED));
    page().ProcessFailed.fire(static_cast<ICoreWebView2*>(&page()), crash.get());
    settle();
    EXPECT_EQ(responsiveness, (std::vector<Json>{notAnswering, answering, notAnswering, answering}));
    EXPECT_EQ(failures, (std::vector<Json>{Json{{"reason", "crashed"}}}));
    // The script that waited completes with the new page: nothing more is told.
    page().answerAgain();
    settle();
    EXPECT_EQ(responsiveness.size(), 4u);
    EXPECT_EQ(page().reloads, 0);
}

TEST_F(WebView2Module, TabOutOfThePageReturnsFocusToTheApplication) {
    const int id = started();
    HWND host = registrar_->views.added[id];
    ShowWindow(top_, SW_SHOWNOACTIVATE);
    ShowWindow(host, SW_SHOWNA);
    SetFocus(host);
    EXPECT_EQ(controller().focusMoves, 1);  // focus given to the page area goes into the page
    const std::pair<COREWEBVIEW2_MOVE_FOCUS_REASON, BOOL> cases[] = {
        {COREWEBVIEW2_MOVE_FOCUS_REASON_NEXT, TRUE},
        {COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS, TRUE},
        {COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC, FALSE},
    };
    for (const auto& [reason, handled] : cases) {
        auto args = ComPtr<fakewv2::MoveFocusArgs>::adopt(new fakewv2::MoveFocusArgs(reason));
        controller().MoveFocusRequested.fire(static_cast<ICoreWebView2Controller*>(&controller()), args.get());
        EXPECT_EQ(args->handled, handled) << reason;
    }
    EXPECT_EQ(GetFocus(), view_);
}

TEST_F(WebView2Module, DisposeRemovesEverythingAndNothingArrivesAfterwards) {
    const int id = started();
    auto keepPage = ComPtr<fakewv2::FakeWebView>::retain(&page());
    auto keepController = ComPtr<fakewv2::FakeController>::retain(&controller());
    auto& states = listen(id, "loading_state");
    // Every event the instance handles, by the handlers the fakes hold for it.
    auto handlers = [&] {
        return std::vector<std::size_t>{keepPage->NavigationStarting.count(),
                                        keepPage->FrameNavigationStarting.count(),
                                        keepPage->NavigationCompleted.count(),
                                        keepPage->FrameNavigationCompleted.count(),
                                        keepPage->WebMessageReceived.count(),
                                        keepPage->NewWindowRequested.count(),
                                        keepPage->ProcessFailed.count(),
                                        keepPage->PermissionRequested.count(),
                                        keepPage->DownloadStarting.count(),
                                        keepPage->LaunchingExternalUriScheme.count(),
                                        keepPage->ContextMenuRequested.count(),
                                        keepController->MoveFocusRequested.count(),
                                        keepController->AcceleratorKeyPressed.count(),
                                        keepController->ZoomFactorChanged.count(),
                                        keepPage->find->MatchCountChanged.count(),
                                        keepPage->find->ActiveMatchIndexChanged.count()};
    };
    EXPECT_EQ(handlers(), std::vector<std::size_t>(16, 1));
    EXPECT_EQ(call("dispose", {{"viewId", id}}), "value:null");
    EXPECT_TRUE(keepController->closed);
    EXPECT_EQ(registrar_->views.removed, std::vector<int>{id});
    EXPECT_EQ(handlers(), std::vector<std::size_t>(16, 0));
    EXPECT_EQ(call("loadUrl", {{"viewId", id}, {"url", "https://example.com/"}}).rfind("error:unknown-view", 0), 0u);
    settle();
    EXPECT_TRUE(states.empty());
}

// --- Find in the page ---------------------------------------------------------------------

Json findResults(const char* text, int matches, int active) {
    return Json{{"text", text}, {"matches", matches}, {"activeMatch", active}};
}

// Each search and each move is told with the runtime's count and active match (from 1), moves
// wrapping at the ends, with the runtime's find bar hidden and every match highlighted; a move
// the runtime tells nothing of (one match, or none) is told all the same, a page that changes
// under the search is told again, and a start that completes after its search was replaced
// tells nothing. Stopped, the search ends in the runtime and moves are refused.
TEST_F(WebView2Module, FindTellsTheRuntimesCountsForTheCurrentSearchOnly) {
    const int id = started();
    fakewv2::FakeFind& find = *page().find;
    find.text = L"Order SO-1 ships today. Then order SO-2 waits. ORDER SO-3 is late.";
    auto& results = listen(id, "find_results");
    auto ask = [&](const char* method, Json arguments) {
        const std::size_t before = results.size();
        arguments["viewId"] = id;
        EXPECT_EQ(call(method, arguments), "value:null");
        settle();
        EXPECT_EQ(results.size(), before + 1) << method << " " << arguments.dump();
        return results.size() > before ? results.back() : Json();
    };

    EXPECT_EQ(ask("find", {{"text", "order"}}), findResults("order", 3, 1));
    EXPECT_EQ(find.term, L"order");
    EXPECT_EQ(find.caseSensitive, FALSE);
    EXPECT_EQ(find.highlightAll, TRUE);
    EXPECT_EQ(find.suppressDialog, TRUE) << "the runtime's own find bar would show";
    const std::pair<bool, int> moves[] = {{true, 2}, {true, 3}, {true, 1}, {false, 3}, {false, 2}};
    for (const auto& [forward, active] : moves)
        EXPECT_EQ(ask("findNext", {{"forward", forward}}), findResults("order", 3, active)) << active;

    EXPECT_EQ(ask("find", {{"text", "ORDER"}, {"caseSensitive", true}}), findResults("ORDER", 1, 1));
    EXPECT_EQ(find.caseSensitive, TRUE);
    EXPECT_EQ(ask("findNext", {{"forward", true}}), findResults("ORDER", 1, 1));
    EXPECT_EQ(ask("find", {{"text", "invoice"}}), findResults("invoice", 0, 0));
    EXPECT_EQ(ask("findNext", {{"forward", false}}), findResults("invoice", 0, 0));

    EXPECT_EQ(ask("find", {{"text", "order"}}), findResults("order", 3, 1));
    find.changeText(find.text + L" One more order.");
    settle();
    EXPECT_EQ(results.back(), findResults("order", 4, 1));

    const std::size_t before = results.size();
    find.holdStarts = true;
    EXPECT_EQ(call("find", {{"viewId", id}, {"text", "order"}}), "value:null");
    EXPECT_EQ(call("find", {{"viewId", id}, {"text", "SO-"}}), "value:null");
    find.completeStarts();
    settle();
    EXPECT_EQ(std::vector<Json>(results.begin() + static_cast<std::ptrdiff_t>(before), results.end()),
              std::vector<Json>{findResults("SO-", 3, 1)});

    EXPECT_EQ(call("stopFind", {{"viewId", id}}), "value:null");
    EXPECT_EQ(find.stops, 1);
    EXPECT_EQ(call("findNext", {{"viewId", id}, {"forward", true}}).rfind("error:invalid-state", 0), 0u);
    find.changeText(L"order order");
    settle();
    EXPECT_EQ(results.size(), before + 1) << results.back().dump();
}

// What the find bar offers when it opens: the page's selection, as the page's script gives it.
TEST_F(WebView2Module, TheSelectedTextIsReadByAScriptInThePage) {
    const int id = started();
    struct Case {
        std::wstring result;
        std::string answer;
    } cases[] = {
        {LR"("SO-1 ships")", R"(value:{"text":"SO-1 ships"})"},
        {LR"("")", R"(value:{"text":""})"},
        {L"null", R"(value:{"text":""})"},
        {L"not json", "error:script-failed"},
    };
    for (const auto& c : cases) {
        page().scriptResult = c.result;
        const std::string answer = call("selectedText", {{"viewId", id}});
        EXPECT_EQ(answer.substr(0, c.answer.size()), c.answer) << answer;
        EXPECT_NE(page().executed.back().find(L"getSelection"), std::wstring::npos);
    }
}

TEST_F(WebView2Module, ARuntimeWithoutFindSaysSoAndStartsNoSearch) {
    starter_->prepare = [](fakewv2::FakeEnvironment& environment) {
        environment.onCreate = [](fakewv2::FakeController& made) { made.webView->hasFind = false; };
    };
    const int id = started();
    EXPECT_EQ(call("find", {{"viewId", id}, {"text", "order"}}).rfind("error:not-implemented", 0), 0u);
    EXPECT_EQ(call("findNext", {{"viewId", id}, {"forward", true}}).rfind("error:invalid-state", 0), 0u);
    EXPECT_EQ(call("stopFind", {{"viewId", id}}), "value:null");
    EXPECT_EQ(page().find->starts, 0);
}

// --- Load failures ------------------------------------------------------------------------

// The main frame's navigation ends without its page: the same kinds as the other edition, and
// nothing for a navigation that was cancelled or that the server answered with a page.
TEST_F(WebView2Module, FailedLoadsOfTheMainFrameAreReportedByKind) {
    struct Case {
        COREWEBVIEW2_WEB_ERROR_STATUS status;
        int httpStatus;
        const char* kind;  // null: no load_failed
        const char* finalState;
    };
    const Case cases[] = {
        {COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED, 0, "nameNotResolved", "none"},
        {COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT, 0, "connectionRefused", "none"},
        {COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT, 0, "timeout", "none"},
        {COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED, 0, "disconnected", "none"},
        {COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE, 0, "disconnected", "none"},
        {COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET, 0, "disconnected", "none"},
        {COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, 0, "disconnected", "none"},
        {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED, 0, "certificate", "none"},
        {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT, 0, "certificate", "none"},
        {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID, 0, "certificate", "none"},
        {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED, 0, "certificate", "none"},
        {COREWEBVIEW2_WEB_ERROR_STATUS_ERROR_HTTP_INVALID_SERVER_RESPONSE, 0, "other", "none"},
        {COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, 0, "other", "none"},
        // Stopped by the user, the page or a newer navigation.
        {COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, 0, nullptr, "none"},
        // The server's own pages: not found, server error, sign-in wanted.
        {COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, 404, nullptr, "navigationCompleted"},
        // window.stop() once the page had begun to arrive: the page stays, no error view.
        {COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, 200, nullptr, "navigationCompleted"},
        {COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, 500, nullptr, "navigationCompleted"},
        {COREWEBVIEW2_WEB_ERROR_STATUS_VALID_AUTHENTICATION_CREDENTIALS_REQUIRED, 401, nullptr, "navigationCompleted"},
    };
    const int id = started();
    // The runtime's own error page never shows: the application has its error view.
    EXPECT_FALSE(page().settings->builtInErrorPage);
    EXPECT_FALSE(page().settings->devTools) << "the runtime's developer tools stay open to F12";
    auto& failures = listen(id, "load_failed");
    auto& states = listen(id, "loading_state");
    UINT64 navigation = 40;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + "/" + std::to_string(c.httpStatus));
        failures.clear();
        states.clear();
        ++navigation;
        const std::wstring uri = L"https://erp.veltrin-delivery.com/orders?n=" + std::to_wstring(navigation);
        auto starting =
            ComPtr<fakewv2::NavigationStartingArgs>::adopt(new fakewv2::NavigationStartingArgs(uri, navigation));
        page().NavigationStarting.fire(static_cast<ICoreWebView2*>(&page()), starting.get());
        page().source = L"https://erp.veltrin-delivery.com/before";
        auto completed = ComPtr<fakewv2::NavigationCompletedArgs>::adopt(
            new fakewv2::NavigationCompletedArgs(FALSE, c.status, c.httpStatus, navigation));
        page().NavigationCompleted.fire(static_cast<ICoreWebView2*>(&page()), completed.get());
        settle();
        if (c.kind) {
            ASSERT_EQ(failures.size(), 1u);
            EXPECT_EQ(failures[0]["kind"], c.kind);
            // The address that failed, not the page still shown.
            EXPECT_EQ(failures[0]["url"], narrow(uri));
            EXPECT_EQ(failures[0]["status"], static_cast<int>(c.status));
        } else {
            EXPECT_TRUE(failures.empty()) << failures[0].dump();
        }
        ASSERT_GE(states.size(), 2u);
        EXPECT_EQ(states.back(), c.finalState);
        // A page that arrived (the server's own error page too) is a new document.
        EXPECT_EQ(states.size(), std::string(c.finalState) == "navigationCompleted" ? 3u : 2u);
    }
}

TEST_F(WebView2Module, ANavigationThatBecameADownloadIsNoFailure) {
    const int id = started();
    page().source = L"https://erp.veltrin-delivery.com/orders";
    auto& failures = listen(id, "load_failed");
    auto& states = listen(id, "loading_state");
    auto starting = ComPtr<fakewv2::NavigationStartingArgs>::adopt(
        new fakewv2::NavigationStartingArgs(L"https://erp.veltrin-delivery.com/export.csv", 7));
    page().NavigationStarting.fire(static_cast<ICoreWebView2*>(&page()), starting.get());
    auto op = ComPtr<fakewv2::DownloadOperation>::adopt(
        new fakewv2::DownloadOperation(L"https://erp.veltrin-delivery.com/export.csv"));
    auto download =
        ComPtr<fakewv2::DownloadStartingArgs>::adopt(new fakewv2::DownloadStartingArgs(op, L"C:\\D\\e.csv"));
    page().DownloadStarting.fire(static_cast<ICoreWebView2*>(static_cast<ICoreWebView2_4*>(&page())), download.get());
    auto completed = ComPtr<fakewv2::NavigationCompletedArgs>::adopt(
        new fakewv2::NavigationCompletedArgs(FALSE, COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, 0, 7));
    page().NavigationCompleted.fire(static_cast<ICoreWebView2*>(&page()), completed.get());
    settle();
    EXPECT_TRUE(failures.empty());
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[1], "none");
    // The next navigation that fails is told again.
    auto again = ComPtr<fakewv2::NavigationStartingArgs>::adopt(
        new fakewv2::NavigationStartingArgs(L"https://erp.veltrin-delivery.com/", 8));
    page().NavigationStarting.fire(static_cast<ICoreWebView2*>(&page()), again.get());
    auto failed = ComPtr<fakewv2::NavigationCompletedArgs>::adopt(
        new fakewv2::NavigationCompletedArgs(FALSE, COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, 0, 8));
    page().NavigationCompleted.fire(static_cast<ICoreWebView2*>(&page()), failed.get());
    settle();
    EXPECT_EQ(failures.size(), 1u);
}

// --- Other programs' addresses --------------------------------------------------------------

enum class Where { mainFrame, frame, newWindow };

// Another program's address is decided at the runtime's launch event, which tells the origin of
// the document that asked (a frame's own included) and whether a person did; the application
// hears of it once, the runtime launches nothing itself, and the page never starts loading.
TEST_F(WebView2Module, ProgramLinksAreDecidedAtTheRuntimesLaunchEventWithItsFacts) {
    const int id = started();
    auto& links = listen(id, "external_links");
    auto& states = listen(id, "loading_state");
    auto& failures = listen(id, "load_failed");
    page().source = L"https://erp.veltrin-delivery.com/orders";
    UINT64 navigation = 500;
    // Starts a navigation (of the main frame or a frame) and, where the runtime gets that far,
    // its launch event; then its end. Answers whether the launch was cancelled.
    auto navigate = [&](Where where, const wchar_t* uri, BOOL initiated, const wchar_t* initiatingOrigin) {
        ++navigation;
        auto args = ComPtr<fakewv2::NavigationStartingArgs>::adopt(
            new fakewv2::NavigationStartingArgs(uri, navigation, initiated));
        auto& starting = where == Where::frame ? page().FrameNavigationStarting : page().NavigationStarting;
        starting.fire(static_cast<ICoreWebView2*>(&page()), args.get());
        EXPECT_FALSE(args->cancel) << "stopped before the runtime's own checks";
        BOOL cancelled = TRUE;
        if (initiatingOrigin) {
            auto launching =
                ComPtr<fakewv2::LaunchingArgs>::adopt(new fakewv2::LaunchingArgs(uri, initiatingOrigin, initiated));
            page().LaunchingExternalUriScheme.fire(static_cast<ICoreWebView2*>(&page()), launching.get());
            cancelled = launching->cancel;
        }
        auto completed = ComPtr<fakewv2::NavigationCompletedArgs>::adopt(new fakewv2::NavigationCompletedArgs(
            FALSE, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, 0, navigation));
        auto& ended = where == Where::frame ? page().FrameNavigationCompleted : page().NavigationCompleted;
        ended.fire(static_cast<ICoreWebView2*>(&page()), completed.get());
        settle();
        return cancelled;
    };
    auto link = [](const char* url, const char* origin, bool gesture) {
        return Json{{"url", url}, {"target", "otherApplication"}, {"origin", origin}, {"userGesture", gesture}};
    };
    // The runtime tells one click from the next only by time: a second apart, as people click.
    const auto later = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1100)); };
    // A click in an advert frame: its own origin, for the application to refuse.
    EXPECT_TRUE(navigate(Where::frame, L"mailto:a@ads.example.net", TRUE, L"https://ads.example.net"));
    later();
    // A script of the page itself names no web origin: the page's is it.
    EXPECT_TRUE(navigate(Where::mainFrame, L"mailto:b@example.com", TRUE, L""));
    // A second one right after the first: no gesture of its own.
    EXPECT_TRUE(navigate(Where::mainFrame, L"mailto:c@example.com", TRUE, L"https://erp.veltrin-delivery.com"));
    later();
    // No program registered: no launch event; told when the navigation ends, with what it said.
    navigate(Where::mainFrame, L"tel:+441234567890", TRUE, nullptr);
    // Page code in a frame, no click.
    navigate(Where::frame, L"sms:+441234567890", FALSE, L"https://erp.veltrin-delivery.com");
    ASSERT_EQ(links.size(), 5u);
    EXPECT_EQ(links[0], link("mailto:a@ads.example.net", "https://ads.example.net", true));
    EXPECT_EQ(links[1], link("mailto:b@example.com", "https://erp.veltrin-delivery.com", true));
    EXPECT_EQ(links[2], link("mailto:c@example.com", "", false)) << "one click, two hand-overs";
    EXPECT_EQ(links[3], link("tel:+441234567890", "https://erp.veltrin-delivery.com", true));
    EXPECT_EQ(links[4], link("sms:+441234567890", "", false));
    EXPECT_TRUE(states.empty()) << states.front();
    EXPECT_TRUE(failures.empty()) << failures.front();
}

TEST_F(WebView2Module, AddressesOfOtherProgramsAreStoppedAndHandedToTheApplication) {
    struct Case {
        const wchar_t* uri;
        const char* target;  // null: the web view shows it
    };
    const Case cases[] = {
        {L"mailto:dispatch@example.com?subject=SO-10424", "otherApplication"},
        {L"tel:+441234567890", "otherApplication"},
        {L"MS-Teams:/l/chat/0/0?users=a@example.com", "otherApplication"},
        {L"file:///C:/Windows/win.ini", "refused"},
        {L"FILE://server/share/x.txt", "refused"},
        // A drive letter is no scheme: stopped at once, never left to the runtime to run.
        {L"C:\\Windows\\System32\\calc.exe", "refused"},
        {L"https://erp.veltrin-delivery.com/orders", nullptr},
        {L"about:blank", nullptr},
        {L"data:text/html,<p>x</p>", nullptr},
        {L"blob:https://erp.veltrin-delivery.com/4f1c", nullptr},
        {L"javascript:void(0)", nullptr},
    };
    const int id = started();
    EXPECT_EQ(call("setPopupWindowPolicy", {{"viewId", id}, {"policy", "deny"}}), "value:null");
    auto& links = listen(id, "external_links");
    auto& states = listen(id, "loading_state");
    for (Where where : {Where::mainFrame, Where::frame, Where::newWindow}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(narrow(c.uri) + " in " + std::to_string(static_cast<int>(where)));
            links.clear();
            states.clear();
            page().navigated.clear();
            BOOL stoppedThere = FALSE;
            if (where == Where::newWindow) {
                auto args = ComPtr<fakewv2::NewWindowArgs>::adopt(new fakewv2::NewWindowArgs(c.uri));
                page().NewWindowRequested.fire(static_cast<ICoreWebView2*>(&page()), args.get());
                // Pop-ups stay denied either way: nothing opens.
                EXPECT_TRUE(args->handled);
                EXPECT_TRUE(page().navigated.empty());
            } else {
                auto args = ComPtr<fakewv2::NavigationStartingArgs>::adopt(new fakewv2::NavigationStartingArgs(c.uri));
                auto& event = where == Where::frame ? page().FrameNavigationStarting : page().NavigationStarting;
                event.fire(static_cast<ICoreWebView2*>(&page()), args.get());
                stoppedThere = args->cancel;
                // Another program's address goes on to the runtime's launch event (none comes
                // here: no program is registered), and is told when it ends.
                const bool program = c.target && std::string(c.target) == "otherApplication";
                EXPECT_EQ(stoppedThere, c.target && !program ? TRUE : FALSE);
                if (program) {
                    settle();
                    EXPECT_TRUE(links.empty()) << "told before the runtime's own launch event";
                    auto ended = ComPtr<fakewv2::NavigationCompletedArgs>::adopt(new fakewv2::NavigationCompletedArgs(
                        FALSE, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, 0, 1));
                    auto& completion =
                        where == Where::frame ? page().FrameNavigationCompleted : page().NavigationCompleted;
                    completion.fire(static_cast<ICoreWebView2*>(&page()), ended.get());
                }
            }
            settle();
            if (c.target) {
                ASSERT_EQ(links.size(), 1u);
                // Nobody clicked (the runtime says so for the navigations, and names no frame
                // for the new windows): no document speaks for it.
                EXPECT_EQ(links[0],
                          (Json{{"url", narrow(c.uri)}, {"target", c.target}, {"origin", ""}, {"userGesture", false}}));
                EXPECT_TRUE(states.empty());  // the page stays; nothing starts loading
            } else {
                EXPECT_TRUE(links.empty());
                EXPECT_EQ(states.size(), where == Where::mainFrame ? 1u : 0u);
            }
        }
    }
    // Links to local files that the runtime stops before any navigation, as the module's page
    // script reports them: only a refusal comes of it, never a program started.
    auto& messages = listen(id, "messages");
    const std::pair<const char*, bool> reported[] = {
        {"file:///C:/Windows/win.ini", true},
        {" FILE://server/share/x.txt", true},
        {"mailto:a@example.com", false},
        {"https://erp.veltrin-delivery.com/", false},
    };
    for (const auto& [url, refused] : reported) {
        links.clear();
        auto args = ComPtr<fakewv2::WebMessageArgs>::adopt(
            new fakewv2::WebMessageArgs(L"https://erp.veltrin-delivery.com/orders",
                                        widen(Json{{"veltrinPageInput", "refusedLink"}, {"url", url}}.dump())));
        page().WebMessageReceived.fire(static_cast<ICoreWebView2*>(&page()), args.get());
        settle();
        if (refused) {
            ASSERT_EQ(links.size(), 1u) << url;
            EXPECT_EQ(links[0], (Json{{"url", url}, {"target", "refused"}, {"origin", ""}, {"userGesture", false}}));
        } else {
            EXPECT_TRUE(links.empty()) << url;
        }
    }
    EXPECT_TRUE(messages.empty());
    links.clear();

    // A new window opened empty is nothing to hand over.
    auto empty = ComPtr<fakewv2::NewWindowArgs>::adopt(new fakewv2::NewWindowArgs(L""));
    page().NewWindowRequested.fire(static_cast<ICoreWebView2*>(&page()), empty.get());
    settle();
    EXPECT_TRUE(empty->handled);
    EXPECT_TRUE(links.empty());
}

// --- Keys, zoom and printing -------------------------------------------------------------------

class WebView2Keys : public WebView2Module {
protected:
    void SetUp() override {
        WebView2Module::SetUp();
        id_ = started();
        Json keys = Json::array();
        for (const auto& chord : veltrin::app::internal::shortcutChords())
            keys.push_back({{"key", chord.key}, {"control", chord.control}, {"alt", chord.alt}});
        EXPECT_EQ(call("setShortcutKeys", {{"viewId", id_}, {"keys", keys}}), "value:null");
        plugin_->instance(id_)->controls().setKeyHeld(
            [this](int key) { return (key == VK_CONTROL && control_) || (key == VK_SHIFT && shift_); });
        keys_ = &listen(id_, "shortcut_keys");
    }
    // The runtime offering one key event: the event's arguments as the host left them.
    ComPtr<fakewv2::AcceleratorKeyArgs> offerKey(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT key, bool control, bool alt,
                                                 bool shift) {
        control_ = control;
        shift_ = shift;
        auto args = ComPtr<fakewv2::AcceleratorKeyArgs>::adopt(new fakewv2::AcceleratorKeyArgs(kind, key, alt));
        controller().AcceleratorKeyPressed.fire(static_cast<ICoreWebView2Controller*>(&controller()), args.get());
        settle();
        return args;
    }
    // Whether the host took the key event.
    BOOL press(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT key, bool control, bool alt, bool shift) {
        return offerKey(kind, key, control, alt, shift)->handled;
    }
    void postFromPage(const Json& value) {
        auto args = ComPtr<fakewv2::WebMessageArgs>::adopt(
            new fakewv2::WebMessageArgs(L"https://erp.veltrin-delivery.com/orders", widen(value.dump())));
        page().WebMessageReceived.fire(static_cast<ICoreWebView2*>(&page()), args.get());
        settle();
    }
    int id_ = 0;
    bool control_ = false, shift_ = false;
    std::vector<Json>* keys_ = nullptr;
};

TEST_F(WebView2Keys, TheApplicationsShortcutsAreKeptFromThePageAndReported) {
    constexpr auto down = COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN,
                   systemDown = COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN, up = COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP;
    struct Case {
        COREWEBVIEW2_KEY_EVENT_KIND kind;
        UINT key;
        bool control, alt, shift;
        const char* name;  // null: the page and the runtime keep it
    };
    const Case cases[] = {
        {down, VK_F5, false, false, false, "F5"},
        {down, VK_F5, true, false, false, "F5"},
        {down, 'R', true, false, false, "r"},
        {down, 'R', true, false, true, "r"},  // Shift is no part of a chord
        {systemDown, VK_LEFT, false, true, false, "ArrowLeft"},
        {systemDown, VK_HOME, false, true, false, "Home"},
        {down, VK_BROWSER_BACK, false, false, false, "BrowserBack"},
        {down, VK_BROWSER_REFRESH, false, false, false, "BrowserRefresh"},
        {down, VK_OEM_PLUS, true, false, false, "="},
        {down, VK_ADD, true, false, false, "+"},
        {down, VK_OEM_MINUS, true, false, false, "-"},
        {down, VK_SUBTRACT, true, false, false, "-"},
        {down, '0', true, false, false, "0"},
        {down, VK_NUMPAD0, true, false, false, "0"},
        {down, 'P', true, false, false, "p"},
        // The window's find, not the runtime's: Ctrl+F, F3 and Ctrl+G, with Shift backwards.
        {down, 'F', true, false, false, "f"},
        {down, 'F', true, false, true, "f"},
        {down, VK_F3, false, false, false, "F3"},
        {down, VK_F3, false, false, true, "F3"},
        {down, 'G', true, false, false, "g"},
        {down, 'G', true, false, true, "g"},
        // Not ours: copy, paste, select all, plain arrows, and chords with other modifiers.
        {down, 'C', true, false, false, nullptr},
        {down, 'V', true, false, false, nullptr},
        {down, 'A', true, false, false, nullptr},
        {down, VK_LEFT, false, false, false, nullptr},
        {systemDown, VK_RIGHT, false, true, false, nullptr},
        {down, 'R', true, true, false, nullptr},
        {down, 'R', false, false, false, nullptr},
        {down, VK_F6, false, false, false, nullptr},
        // Releases are not presses.
        {up, VK_F5, false, false, false, nullptr},
        {COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_UP, VK_LEFT, false, true, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("key " + std::to_string(c.key) + " kind " + std::to_string(c.kind));
        keys_->clear();
        EXPECT_EQ(press(c.kind, c.key, c.control, c.alt, c.shift), c.name ? TRUE : FALSE);
        if (!c.name) {
            EXPECT_TRUE(keys_->empty());
            continue;
        }
        ASSERT_EQ(keys_->size(), 1u);
        EXPECT_EQ(keys_->at(0), (Json{{"key", c.name}, {"control", c.control}, {"alt", c.alt}, {"shift", c.shift}}));
    }
    // A new list replaces the old one.
    EXPECT_EQ(call("setShortcutKeys", {{"viewId", id_}, {"keys", Json::array({{{"key", "F6"}}})}}), "value:null");
    EXPECT_FALSE(press(down, VK_F5, false, false, false));
    EXPECT_TRUE(press(down, VK_F6, false, false, false));
}

// A press that is no shortcut reaches the page, without the runtime's own browser features
// behind it, find's included (the window has its own find, and its keys are shortcuts when the
// application asks for them).
TEST_F(WebView2Keys, OtherKeysReachThePageWithoutTheRuntimesBrowserFeatures) {
    constexpr auto down = COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN,
                   systemDown = COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN;
    struct Case {
        COREWEBVIEW2_KEY_EVENT_KIND kind;
        UINT key;
        bool control, alt, shift;
        BOOL browserFeature;
    };
    const Case cases[] = {
        // The browser's own: save the page, its source, caret browsing, its task manager,
        // clearing its data, and chords around find's that are not the window's.
        {down, 'S', true, false, false, FALSE},       {down, 'U', true, false, false, FALSE},
        {down, VK_F7, false, false, false, FALSE},    {down, VK_ESCAPE, false, false, true, FALSE},
        {down, VK_DELETE, true, false, true, FALSE},  {down, VK_F3, true, false, false, FALSE},
        {systemDown, 'F', false, true, false, FALSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("key " + std::to_string(c.key) + (c.control ? " ctrl" : "") + (c.shift ? " shift" : ""));
        auto args = offerKey(c.kind, c.key, c.control, c.alt, c.shift);
        EXPECT_EQ(args->handled, FALSE) << "kept from the page";
        EXPECT_EQ(args->browserFeature, c.browserFeature);
        EXPECT_TRUE(keys_->empty());
    }
    // A shortcut is the application's alone.
    EXPECT_EQ(offerKey(down, 'R', true, false, false)->handled, TRUE);
}

TEST_F(WebView2Keys, CtrlWithTheWheelInThePageTakesTheApplicationsZoomSteps) {
    // The runtime's own zoom is off, and every document gets the script that hands the wheel on.
    EXPECT_FALSE(page().settings->zoomControl);
    ASSERT_EQ(page().scripts.size(), 2u);
    EXPECT_EQ(page().scripts[1], widen(PageControls::pageInputScript()));
    auto& messages = listen(id_, "messages");
    struct Case {
        Json message;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {{{"veltrinPageInput", "zoom"}, {"steps", 1}, {"alt", false}, {"shift", false}}, {"ZoomIn"}},
        {{{"veltrinPageInput", "zoom"}, {"steps", 2}}, {"ZoomIn", "ZoomIn"}},
        {{{"veltrinPageInput", "zoom"}, {"steps", -1}}, {"ZoomOut"}},
        {{{"veltrinPageInput", "zoom"}, {"steps", 1000}}, std::vector<std::string>(10, "ZoomIn")},
        {{{"veltrinPageInput", "zoom"}, {"steps", 0}}, {}},
        {{{"veltrinPageInput", "zoom"}, {"steps", "x"}}, {}},
        {{{"veltrinPageInput", "zoom"}, {"steps", 1}, {"alt", "yes"}}, {"ZoomIn"}},
        {{{"veltrinPageInput", "scroll"}, {"steps", 1}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.dump());
        keys_->clear();
        postFromPage(c.message);
        std::vector<std::string> got;
        for (const auto& k : *keys_) {
            got.push_back(k["key"]);
            EXPECT_EQ(k["control"], false);
        }
        EXPECT_EQ(got, c.keys);
    }
    // None of them reached the application as a page message; the page's own still do.
    EXPECT_TRUE(messages.empty());
    postFromPage({{"type", "download"}});
    EXPECT_EQ(messages.size(), 1u);

    // Without wheel chords the wheel is the runtime's again.
    keys_->clear();
    EXPECT_EQ(call("setShortcutKeys", {{"viewId", id_}, {"keys", Json::array({{{"key", "F5"}}})}}), "value:null");
    EXPECT_TRUE(page().settings->zoomControl);
    EXPECT_EQ(page().removedScripts, std::vector<std::wstring>{L"script-id"});
    postFromPage({{"veltrinPageInput", "zoom"}, {"steps", 1}});
    EXPECT_TRUE(keys_->empty());
}

TEST_F(WebView2Keys, ZoomFactorsReachTheController) {
    const std::pair<Json, std::string> cases[] = {
        {1.25, "value:null"},
        {0.5, "value:null"},
        {3, "value:null"},
        {0, "error:invalid-argument"},
        {-1.5, "error:invalid-argument"},
        {"1.1", "error:invalid-argument"},
        {nullptr, "error:invalid-argument"},
    };
    double expected = 1.0;
    for (const auto& [factor, outcome] : cases) {
        SCOPED_TRACE(factor.dump());
        const std::string got = call("setZoomFactor", {{"viewId", id_}, {"factor", factor}});
        EXPECT_EQ(got.substr(0, outcome.size()), outcome) << got;
        if (outcome == "value:null") expected = factor.get<double>();
        EXPECT_DOUBLE_EQ(controller().zoomFactor, expected);
    }
    // The runtime dropping the level by itself (after a cancelled navigation) gets it back.
    controller().dropZoom(1.0);
    EXPECT_DOUBLE_EQ(controller().zoomFactor, 3.0);
    // Not while the wheel zoom is the runtime's own again: then the user changed it.
    EXPECT_EQ(call("setShortcutKeys", {{"viewId", id_}, {"keys", Json::array({{{"key", "F5"}}})}}), "value:null");
    controller().dropZoom(1.1);
    EXPECT_DOUBLE_EQ(controller().zoomFactor, 1.1);
}

TEST_F(WebView2Keys, PrintOpensTheRuntimesOwnPrintDialog) {
    EXPECT_EQ(call("print", {{"viewId", id_}}), "value:null");
    EXPECT_EQ(page().printDialogs, std::vector<COREWEBVIEW2_PRINT_DIALOG_KIND>{COREWEBVIEW2_PRINT_DIALOG_KIND_BROWSER});
    EXPECT_TRUE(page().executed.empty());
    // A runtime without the print call: the page's own print, which opens the same dialog.
    page().printResult = E_NOINTERFACE;
    EXPECT_EQ(call("print", {{"viewId", id_}}), "value:null");
    EXPECT_EQ(page().executed, std::vector<std::wstring>{L"window.print();"});
}

// --- Downloads ----------------------------------------------------------------------------

class WebView2Downloads : public WebView2Module {
protected:
    void SetUp() override {
        WebView2Module::SetUp();
        id_ = started();
        page().source = L"https://erp.veltrin-delivery.com/orders";
        downloads_ = &listen(id_, "downloads");
    }
    ComPtr<fakewv2::DownloadStartingArgs> startDownload(
        const std::wstring& proposed, const std::wstring& uri = L"https://erp.veltrin-delivery.com/files/7") {
        auto op = ComPtr<fakewv2::DownloadOperation>::adopt(new fakewv2::DownloadOperation(uri));
        auto args = ComPtr<fakewv2::DownloadStartingArgs>::adopt(new fakewv2::DownloadStartingArgs(op, proposed));
        auto* webView4 = static_cast<ICoreWebView2_4*>(&page());
        page().DownloadStarting.fire(static_cast<ICoreWebView2*>(webView4), args.get());
        settle();
        return args;
    }
    // Runs one of the application's steps to its end on the test's loop.
    std::string await(std::function<veltrin::Task<std::string>()> step) {
        std::optional<std::string> out;
        auto body = [&]() -> veltrin::Task<void> {
            auto running = step();
            std::string v = co_await running;
            out = std::move(v);
        };
        auto task = body();
        loop().runUntil([&] { return out.has_value(); }, veltrin::Milliseconds(20000));
        return out.value_or("did not finish");
    }
    TemporaryProfile profile_{L"wv2-profile"};
    int id_ = 0;
    std::vector<Json>* downloads_ = nullptr;
};

TEST_F(WebView2Downloads, AnAttachmentWaitsHiddenForItsDestinationAndLandsUnderItsSafeName) {
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"C:\\Users\\u\\Downloads\\report.csv", L"report.csv"},
        {L"C:\\Users\\u\\Downloads\\CON", L"_CON"},
        {L"C:\\Users\\u\\Downloads\\nul.txt", L"_nul.txt"},
        {L"C:\\Users\\u\\Downloads\\..\\", L"download.bin"},
        {L"C:\\Users\\u\\Downloads\\" + std::wstring(180, L'n') + L".pdf", std::wstring(180, L'n') + L".pdf"},
    };
    for (const auto& [proposed, finalName] : cases) {
        downloads_->clear();
        auto args = startDownload(proposed);
        ASSERT_EQ(downloads_->size(), 1u);
        const Json started = downloads_->at(0);
        EXPECT_EQ(started["kind"], "started");
        EXPECT_EQ(started["origin"], "https://erp.veltrin-delivery.com");
        EXPECT_EQ(started["url"], "https://erp.veltrin-delivery.com/files/7");
        EXPECT_TRUE(args->handled);  // the runtime's own download UI stays hidden
        EXPECT_EQ(args->deferral->completions, 0);

        // The application's own steps, as the shell takes them.
        const std::string temporary = await([] { return veltrin::app::internal::prepareWebViewDownload(); });
        EXPECT_EQ(call("setDownloadDestination",
                       {{"viewId", id_}, {"downloadId", started["downloadId"]}, {"path", temporary}}),
                  "value:null");
        EXPECT_EQ(args->deferral->completions, 1);
        EXPECT_FALSE(args->cancel);
        EXPECT_EQ(args->resultPath, fs::u8path(temporary).wstring());
        // The bytes as they arrive, for the application's bar of downloads under way.
        args->operation->total = 23;
        args->operation->receive(10);
        settle();
        ASSERT_EQ(downloads_->size(), 2u);
        EXPECT_EQ(downloads_->at(1), (Json{{"kind", "progress"},
                                           {"downloadId", started["downloadId"]},
                                           {"receivedBytes", 10},
                                           {"totalBytes", 23}}));
        ASSERT_TRUE(args->operation->finish("bytes of the attachment"));
        settle();
        ASSERT_EQ(downloads_->size(), 3u);
        EXPECT_EQ(downloads_->at(2), (Json{{"kind", "finished"}, {"downloadId", started["downloadId"]}}));
        const std::string path = await([&] {
            return veltrin::app::internal::finishWebViewDownload(temporary,
                                                                 started["suggestedName"].get<std::string>());
        });
        EXPECT_EQ(fs::u8path(path), profile_.downloads() / finalName);
        EXPECT_EQ(readFile(fs::u8path(path)), "bytes of the attachment");
        std::error_code ignored;
        fs::remove(fs::u8path(path), ignored);
    }
}

// A frame that navigates itself to a file: the download is the frame's side's, whatever page is
// around it; the page's own link to a file on another host stays the page's.
TEST_F(WebView2Downloads, AFramesOwnDownloadIsDecidedByItsSideNotByThePage) {
    const std::wstring advert = L"https://ads.example.net/offer.csv";
    auto framing = ComPtr<fakewv2::NavigationStartingArgs>::adopt(new fakewv2::NavigationStartingArgs(advert, 71));
    page().FrameNavigationStarting.fire(static_cast<ICoreWebView2*>(&page()), framing.get());
    EXPECT_FALSE(framing->cancel);
    auto fromFrame = startDownload(L"C:\\Users\\u\\Downloads\\offer.csv", advert);
    const std::wstring storage = L"https://storage.example.com/exports/orders.csv";
    auto fromPage = startDownload(L"C:\\Users\\u\\Downloads\\orders.csv", storage);
    ASSERT_EQ(downloads_->size(), 2u);
    EXPECT_EQ(downloads_->at(0)["origin"], "https://ads.example.net");
    EXPECT_EQ(downloads_->at(0).value("frame", false), true);
    EXPECT_EQ(downloads_->at(1)["origin"], "https://erp.veltrin-delivery.com");
    EXPECT_FALSE(downloads_->at(1).contains("frame"));
    // Each noted frame navigation is taken once: the same address again, from the page, is the page's.
    startDownload(L"C:\\Users\\u\\Downloads\\offer.csv", advert);
    EXPECT_EQ(downloads_->at(2)["origin"], "https://erp.veltrin-delivery.com");
    for (int download = 1; download <= 3; ++download)
        EXPECT_EQ(call("cancelDownload", {{"viewId", id_}, {"downloadId", download}}), "value:null");
}

TEST_F(WebView2Downloads, ACancelledOrInterruptedDownloadEndsAsFailed) {
    auto waiting = startDownload(L"C:\\D\\a.csv");
    const int first = downloads_->at(0)["downloadId"];
    EXPECT_EQ(call("cancelDownload", {{"viewId", id_}, {"downloadId", first}}), "value:null");
    EXPECT_TRUE(waiting->cancel);
    EXPECT_EQ(waiting->deferral->completions, 1);
    settle();
    ASSERT_EQ(downloads_->size(), 2u);
    EXPECT_EQ(downloads_->at(1)["kind"], "failed");
    EXPECT_EQ(call("cancelDownload", {{"viewId", id_}, {"downloadId", first}}).rfind("error:unknown-download", 0), 0u);

    downloads_->clear();
    auto running = startDownload(L"C:\\D\\b.csv");
    const int second = downloads_->at(0)["downloadId"];
    EXPECT_NE(second, first);
    EXPECT_EQ(call("setDownloadDestination", {{"viewId", id_}, {"downloadId", second}, {"path", "C:\\D\\.b.part"}}),
              "value:null");
    running->operation->interrupt(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NETWORK_FAILED);
    settle();
    ASSERT_EQ(downloads_->size(), 2u);
    EXPECT_EQ(downloads_->at(1)["kind"], "failed");
    EXPECT_EQ(downloads_->at(1)["message"], "The network connection failed");
    // A destination given twice, or for a download that never was, is refused.
    EXPECT_EQ(call("setDownloadDestination", {{"viewId", id_}, {"downloadId", second}, {"path", "C:\\x"}})
                  .rfind("error:unknown-download", 0),
              0u);
}

TEST_F(WebView2Downloads, ADisposedViewGivesUpItsDownloads) {
    auto waiting = startDownload(L"C:\\D\\a.csv");
    EXPECT_EQ(call("dispose", {{"viewId", id_}}), "value:null");
    EXPECT_TRUE(waiting->cancel);
    EXPECT_EQ(waiting->deferral->completions, 1);
    settle();
    EXPECT_EQ(downloads_->size(), 1u);  // nothing after the dispose
}

}  // namespace
