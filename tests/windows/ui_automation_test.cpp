// The product under Wine, as a UI Automation client sees it: the view's window answers with
// the engine's semantics tree (the toolbar's buttons, the error view's heading, text and
// Retry), with names, control types, bounds inside the window and keyboard focus.
#include <gtest/gtest.h>
#include <ole2.h>
#include <oleauto.h>
#include <uiautomationclient.h>
#include <uiautomationcore.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "app_process.h"

namespace {

// The flat client calls of UIAutomationCore.dll, as documented; the cross compiler's headers
// do not declare them (and its uiautomationcoreapi.h does not compile as C++).
using HUIANODE = void*;
enum class Condition : int { alwaysTrue = 0 };
struct UiaConditionData {
    Condition type;
};
struct UiaCacheRequestData {
    UiaConditionData* viewCondition;
    int scope;  // TreeScope_Element = 1
    PROPERTYID* properties;
    int propertyCount;
    PATTERNID* patterns;
    int patternCount;
    int elementMode;  // AutomationElementMode_Full = 1
};
using NodeFromHandle = HRESULT(WINAPI*)(HWND, HUIANODE*);
using Navigate = HRESULT(WINAPI*)(HUIANODE, int, UiaConditionData*, UiaCacheRequestData*, SAFEARRAY**, BSTR*);
using GetPropertyValue = HRESULT(WINAPI*)(HUIANODE, PROPERTYID, VARIANT*);
using NodeFromVariant = HRESULT(WINAPI*)(VARIANT*, HUIANODE*);
using NodeRelease = BOOL(WINAPI*)(HUIANODE);
using SetFocusOn = HRESULT(WINAPI*)(HUIANODE);

constexpr int kButton = 50000, kText = 50020, kImage = 50006;

struct Client {
    HMODULE core = LoadLibraryW(L"uiautomationcore.dll");
    template <typename F>
    F get(const char* name) const {
        return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(core, name)));
    }
    NodeFromHandle fromHandle = get<NodeFromHandle>("UiaNodeFromHandle");
    Navigate navigate = get<Navigate>("UiaNavigate");
    GetPropertyValue property = get<GetPropertyValue>("UiaGetPropertyValue");
    NodeFromVariant fromVariant = get<NodeFromVariant>("UiaHUiaNodeFromVariant");
    NodeRelease release = get<NodeRelease>("UiaNodeRelease");
    SetFocusOn setFocus = get<SetFocusOn>("UiaSetFocus");
    bool complete() const { return fromHandle && navigate && property && fromVariant && release && setFocus; }

    // The node next to this one in a direction (first child = 3, next sibling = 1), or null.
    HUIANODE step(HUIANODE from, int direction) const {
        UiaConditionData always{Condition::alwaysTrue};
        UiaCacheRequestData request{&always, 1, nullptr, 0, nullptr, 0, 1};
        SAFEARRAY* data = nullptr;
        BSTR structure = nullptr;
        HUIANODE found = nullptr;
        if (SUCCEEDED(navigate(from, direction, &always, &request, &data, &structure)) && data) {
            LONG index[2] = {0, 0};
            VARIANT v;
            VariantInit(&v);
            if (SUCCEEDED(SafeArrayGetElement(data, index, &v))) fromVariant(&v, &found);
            SafeArrayDestroy(data);
        }
        SysFreeString(structure);
        return found;
    }
    std::wstring name(HUIANODE node) const {
        VARIANT v;
        VariantInit(&v);
        std::wstring out;
        if (SUCCEEDED(property(node, UIA_NamePropertyId, &v)) && v.vt == VT_BSTR && v.bstrVal) out = v.bstrVal;
        VariantClear(&v);
        return out;
    }
    long number(HUIANODE node, PROPERTYID id) const {
        VARIANT v;
        VariantInit(&v);
        long out = -1;
        if (SUCCEEDED(property(node, id, &v))) {
            if (v.vt == VT_I4) out = v.lVal;
            if (v.vt == VT_BOOL) out = v.boolVal ? 1 : 0;
        }
        VariantClear(&v);
        return out;
    }
    RECT bounds(HUIANODE node) const {
        VARIANT v;
        VariantInit(&v);
        RECT r{0, 0, 0, 0};
        if (SUCCEEDED(property(node, UIA_BoundingRectanglePropertyId, &v)) && (v.vt & VT_ARRAY) && v.parray) {
            double* values = nullptr;
            if (SUCCEEDED(SafeArrayAccessData(v.parray, reinterpret_cast<void**>(&values)))) {
                r = RECT{static_cast<LONG>(values[0]), static_cast<LONG>(values[1]),
                         static_cast<LONG>(values[0] + values[2]), static_cast<LONG>(values[1] + values[3])};
                SafeArrayUnaccessData(v.parray);
            }
        }
        VariantClear(&v);
        return r;
    }
};

struct Seen {
    std::wstring name;
    long controlType, heading;
    RECT bounds;
    HUIANODE node;
};

}  // namespace

TEST(UiAutomation, TheViewAnswersWithTheToolbarAndTheErrorView) {
    Client client;
    ASSERT_TRUE(client.complete()) << "this Wine has no UI Automation client";
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    AppProcess app(testBundles() + L"\\product", L"");
    ASSERT_TRUE(app.started());
    HWND top = nullptr, view = nullptr;
    std::vector<Seen> seen;
    auto collect = [&] {
        for (auto& s : seen) client.release(s.node);
        seen.clear();
        top = app.window();
        view = top ? GetWindow(top, GW_CHILD) : nullptr;
        if (!view) return false;
        HUIANODE root = nullptr;
        if (FAILED(client.fromHandle(view, &root)) || !root) return false;
        for (HUIANODE n = client.step(root, 3); n; n = client.step(n, 1))
            seen.push_back({client.name(n), client.number(n, UIA_ControlTypePropertyId),
                            client.number(n, UIA_HeadingLevelPropertyId), client.bounds(n), n});
        client.release(root);
        for (auto& s : seen)
            if (s.name == L"Retry") return true;
        return false;
    };
    ASSERT_TRUE(waitUntil(collect)) << "no Retry button among the view's " << seen.size() << " elements";

    struct Expected {
        const wchar_t* name;
        long controlType;
    } expected[] = {{L"Veltrin Delivery logo", kImage},
                    {L"Veltrin Delivery", kText},
                    {L"Back", kButton},
                    {L"Refresh", kButton},
                    {L"Open in browser", kButton},
                    {L"Unable to load Veltrin Delivery", kText}};
    RECT window{};
    GetWindowRect(view, &window);
    for (const auto& e : expected) {
        auto it = std::find_if(seen.begin(), seen.end(), [&](const Seen& s) { return s.name == e.name; });
        ASSERT_NE(it, seen.end()) << "missing element";
        EXPECT_EQ(it->controlType, e.controlType);
        // Bounds are on the screen, inside the view's window.
        EXPECT_GE(it->bounds.left, window.left);
        EXPECT_GE(it->bounds.top, window.top);
        EXPECT_LE(it->bounds.right, window.right);
        EXPECT_LE(it->bounds.bottom, window.bottom);
        EXPECT_GT(it->bounds.right - it->bounds.left, 0);
    }
    auto heading = std::find_if(seen.begin(), seen.end(),
                                [](const Seen& s) { return s.name == L"Unable to load Veltrin Delivery"; });
    EXPECT_EQ(heading->heading, 80051) << "the error view's heading is a level 1 heading";
    auto back = std::find_if(seen.begin(), seen.end(), [](const Seen& s) { return s.name == L"Back"; });
    EXPECT_EQ(back->bounds.bottom - back->bounds.top, 40);
    EXPECT_LE(back->bounds.bottom, window.top + 54) << "Back is in the toolbar";

    // Focus given through UI Automation is the view's keyboard focus.
    auto refresh = std::find_if(seen.begin(), seen.end(), [](const Seen& s) { return s.name == L"Refresh"; });
    EXPECT_EQ(client.number(refresh->node, UIA_IsKeyboardFocusablePropertyId), 1);
    SetForegroundWindow(top);
    EXPECT_TRUE(SUCCEEDED(client.setFocus(refresh->node)));
    EXPECT_TRUE(waitUntil([&] { return client.number(refresh->node, UIA_HasKeyboardFocusPropertyId) == 1; },
                          std::chrono::seconds(10)));
    for (auto& s : seen) client.release(s.node);
    EXPECT_EQ(app.close(), 0u);
    CoUninitialize();
}
