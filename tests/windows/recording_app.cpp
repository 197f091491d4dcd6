// A stand-in application library for the host's end-to-end tests. It records the arguments the
// host handed the engine and, when the test asks for it, holds back its first frame until the
// test signals an event, so the test can look at the window before and after that frame.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/engine.h"
#include "engine/export.h"
#include "engine/widgets/basic.h"
#include "windows_test_environment.h"

namespace {

using veltrin::testkit::environmentVariable;

// Written whole under a temporary name and then renamed, so the test never reads half a file.
void record(const std::vector<std::string>& arguments) {
    const std::wstring path = environmentVariable(L"VELTRIN_TEST_RECORD");
    if (path.empty()) return;
    const std::wstring partial = path + L".partial";
    {
        std::ofstream out(std::filesystem::path(partial), std::ios::binary);
        out << veltrin::Json(arguments).dump();
    }
    MoveFileExW(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

// A native child filling the view (solid red) with a blue box in the top layer, centred: the
// top layer must stay visible above native children.
void showNativeChildUnderTheTopLayer() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = CreateSolidBrush(RGB(255, 0, 0));
    wc.lpszClassName = L"VeltrinTestNativeChild";
    RegisterClassW(&wc);
    HWND child = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    auto& engine = veltrin::Engine::current();
    engine.registrar("native-child-test")->platformViews().addPlatformView(7, child);
    engine.view().insertOverlay(
        std::make_shared<veltrin::OverlayEntry>(veltrin::make<veltrin::Center>(veltrin::make<veltrin::SizedBox>(
            200, 100, veltrin::make<veltrin::ColoredBox>(veltrin::Color(0xFF0000FF), nullptr)))));
    veltrin::runApp(veltrin::make<veltrin::PlatformView>(7));
}

void showContent() {
    if (!environmentVariable(L"VELTRIN_TEST_NATIVE_CHILD").empty()) return showNativeChildUnderTheTopLayer();
    veltrin::runApp(veltrin::make<veltrin::ColoredBox>(veltrin::Color(0xFF3366CC), nullptr));
}

void waitForSignal(HANDLE event) {
    if (WaitForSingleObject(event, 0) == WAIT_OBJECT_0) {
        CloseHandle(event);
        showContent();
        return;
    }
    veltrin::EventLoop::current().startTimer(veltrin::Milliseconds(20), [event] { waitForSignal(event); });
}

}  // namespace

extern "C" VELTRIN_EXPORT void veltrin_app_register_plugins() {}

extern "C" VELTRIN_EXPORT void veltrin_app_main() {
    auto& engine = veltrin::ensureInitialized();
    record(engine.project().entrypointArguments);
    const std::wstring eventName = environmentVariable(L"VELTRIN_TEST_FIRST_FRAME_EVENT");
    HANDLE event = eventName.empty() ? nullptr : OpenEventW(SYNCHRONIZE, FALSE, eventName.c_str());
    if (!event) return showContent();
    waitForSignal(event);
}
