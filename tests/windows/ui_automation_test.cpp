// The engine's UI Automation provider under Wine 8, read by a UI Automation client in the same
// process, with the window on a thread of its own as the product's view is: roles (control
// types), names, states, heading levels, the web view's place, navigation both ways and a tree
// that changes under a client. What Wine 8 cannot show is checked only on Windows (README):
// - a client in another process reaches the window's root element, but navigating to a child
//   of a provider that uses COM threading deadlocks (the window's thread waits for Wine's
//   provider thread, which waits for the window's apartment), so the provider here is told to
//   do without COM threading (the product keeps it);
// - bounding rectangles are not answered (UiaGetPropertyValue gives none);
// - UiaRaiseStructureChangedEvent is an unimplemented stub that aborts the process, so no node
//   comes or goes once a client is connected; Invoke, focus and notification events are not read.
#include <gtest/gtest.h>
#include <ole2.h>
#include <oleauto.h>
#include <uiautomationclient.h>
#include <uiautomationcore.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "uia_provider.h"

namespace {

// The flat client calls of UIAutomationCore.dll, as documented; the cross compiler's headers
// do not declare them (and its uiautomationcoreapi.h does not compile as C++).
using HUIANODE = void*;
struct UiaConditionData {
    int type;  // ConditionType_True = 0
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

constexpr int kFirstChild = 3, kNextSibling = 1, kParent = 0;
constexpr long kButton = 50000, kImage = 50006, kProgressBar = 50012, kText = 50020, kPane = 50033;
constexpr long kHeadingLevel1 = 80051, kHeadingLevelNone = 80050;

struct Client {
    HMODULE core = LoadLibraryW(L"uiautomationcore.dll");
    template <typename F>
    F get(const char* name) const {
        return core ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(core, name))) : nullptr;
    }
    NodeFromHandle fromHandle = get<NodeFromHandle>("UiaNodeFromHandle");
    Navigate navigate = get<Navigate>("UiaNavigate");
    GetPropertyValue property = get<GetPropertyValue>("UiaGetPropertyValue");
    NodeFromVariant fromVariant = get<NodeFromVariant>("UiaHUiaNodeFromVariant");
    NodeRelease release = get<NodeRelease>("UiaNodeRelease");
    SetFocusOn setFocus = get<SetFocusOn>("UiaSetFocus");
    bool complete() const { return fromHandle && navigate && property && fromVariant && release && setFocus; }

    // The node in a direction from this one, or null.
    HUIANODE step(HUIANODE from, int direction) const {
        UiaConditionData always{0};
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
    // An integer or boolean property; -1 when the element does not have it.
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
};

struct Element {
    std::wstring name;
    long controlType, heading, enabled, focusable;
};

// A node of a hand-made tree; `set` gives it the flags it has beyond its role, name and place.
veltrin::SemanticsNode node(int id, veltrin::SemanticsRole role, std::string name, veltrin::Rect rect,
                            const std::function<void(veltrin::SemanticsNode&)>& set = {}) {
    veltrin::SemanticsNode n;
    n.id = id;
    n.role = role;
    n.name = std::move(name);
    n.rect = rect;
    if (set) set(n);
    return n;
}

// A window answering WM_GETOBJECT with the provider over a tree like the product's: the toolbar,
// the error view's heading and Retry, a loading bar and the web view's place with a native child.
class ProviderWindow : public testing::Test {
protected:
    static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<ProviderWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (message == WM_GETOBJECT && self && self->semantics_)
            if (auto answer = self->semantics_->handleGetObject(wParam, lParam)) return *answer;
        if (message == kUpdate && self && self->semantics_) {
            self->semantics_->update(*reinterpret_cast<const veltrin::SemanticsNode*>(lParam));
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        thread_ = std::thread([this] { windowThread(); });
        WaitForSingleObject(ready_, INFINITE);
    }

    // The window, its provider and its message loop live on their own thread, as the product's
    // view does on its UI thread; the client calls from the test's thread.
    void windowThread() {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        WNDCLASSW wc{};
        wc.lpfnWndProc = procedure;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VeltrinUiaTestWindow";
        RegisterClassW(&wc);
        window_ = CreateWindowExW(0, wc.lpszClassName, L"UIA", WS_POPUP | WS_VISIBLE, 100, 80, 800, 600, nullptr,
                                  nullptr, wc.hInstance, nullptr);
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        page_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 60, 800, 540, window_, nullptr,
                                wc.hInstance, nullptr);
        // 1.5 device pixels per logical pixel, as at 144 DPI.
        semantics_ = std::make_unique<veltrin::UiaSemantics>(
            window_, [this](int viewId) { return viewId == 7 ? page_ : nullptr; }, [] { return 1.5; });
        semantics_->setComThreading(false);
        semantics_->update(productTree());
        threadId_ = GetCurrentThreadId();
        SetEvent(ready_);
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
        semantics_.reset();
        DestroyWindow(window_);
        CoUninitialize();
    }

    static veltrin::SemanticsNode productTree() {
        using veltrin::Rect;
        using veltrin::SemanticsNode;
        using veltrin::SemanticsRole;
        SemanticsNode root;
        root.id = 0;
        root.rect = Rect{0, 0, 800 / 1.5, 600 / 1.5};
        root.children = {
            node(1, SemanticsRole::image, "Veltrin Delivery logo", Rect{14, 11, 32, 32}),
            node(2, SemanticsRole::text, "Veltrin Delivery", Rect{60, 16, 120, 22}),
            node(3, SemanticsRole::button, "Back", Rect{400, 7, 40, 40},
                 [](SemanticsNode& n) {
                     n.focusable = true;
                     n.disabled = true;
                 }),
            node(4, SemanticsRole::button, "Refresh", Rect{440, 7, 40, 40},
                 [](SemanticsNode& n) { n.focusable = true; }),
            node(5, SemanticsRole::progress, "", Rect{0, 54, 533, 4}, [](SemanticsNode& n) { n.busy = true; }),
            node(6, SemanticsRole::text, "Unable to load Veltrin Delivery", Rect{100, 120, 300, 30},
                 [](SemanticsNode& n) { n.heading = true; }),
            node(7, SemanticsRole::platformView, "", Rect{0, 40, 533, 360},
                 [](SemanticsNode& n) { n.platformViewId = 7; }),
        };
        return root;
    }

    // Replaces the tree on the window's thread.
    void update(const veltrin::SemanticsNode& tree) {
        SendMessageW(window_, kUpdate, 0, reinterpret_cast<LPARAM>(&tree));
    }

    void TearDown() override {
        PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        thread_.join();
        CloseHandle(ready_);
        CoUninitialize();
    }

    // The window's elements in order, read through UI Automation.
    std::vector<Element> elements() const {
        std::vector<Element> out;
        HUIANODE root = nullptr;
        if (FAILED(client_.fromHandle(window_, &root)) || !root) return out;
        for (HUIANODE n = client_.step(root, kFirstChild); n;) {
            out.push_back({client_.name(n), client_.number(n, UIA_ControlTypePropertyId),
                           client_.number(n, UIA_HeadingLevelPropertyId), client_.number(n, UIA_IsEnabledPropertyId),
                           client_.number(n, UIA_IsKeyboardFocusablePropertyId)});
            HUIANODE next = client_.step(n, kNextSibling);
            client_.release(n);
            n = next;
        }
        client_.release(root);
        return out;
    }

    Client client_;
    HWND window_ = nullptr, page_ = nullptr;
    std::unique_ptr<veltrin::UiaSemantics> semantics_;
    std::thread thread_;
    HANDLE ready_ = nullptr;
    DWORD threadId_ = 0;
    static constexpr UINT kUpdate = WM_APP + 1;
};

TEST_F(ProviderWindow, AClientReadsTheTreeWithRolesNamesAndStates) {
    ASSERT_TRUE(client_.complete()) << "this Wine has no UI Automation client";
    const std::vector<Element> seen = elements();
    const Element expected[] = {
        {L"Veltrin Delivery logo", kImage, kHeadingLevelNone, 1, 0},
        {L"Veltrin Delivery", kText, kHeadingLevelNone, 1, 0},
        {L"Back", kButton, kHeadingLevelNone, 0, 0},  // disabled: no focus either
        {L"Refresh", kButton, kHeadingLevelNone, 1, 1},
        {L"", kProgressBar, kHeadingLevelNone, 1, 0},
        {L"Unable to load Veltrin Delivery", kText, kHeadingLevel1, 1, 0},
        {L"", kPane, kHeadingLevelNone, 1, 0},  // the web view's place
    };
    ASSERT_EQ(seen.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(testing::Message() << "element " << i);
        EXPECT_EQ(seen[i].name, expected[i].name);
        EXPECT_EQ(seen[i].controlType, expected[i].controlType);
        EXPECT_EQ(seen[i].heading, expected[i].heading);
        EXPECT_EQ(seen[i].enabled, expected[i].enabled);
        EXPECT_EQ(seen[i].focusable, expected[i].focusable);
    }
}

TEST_F(ProviderWindow, ElementsLeadBackToTheirParentAndFollowTheCurrentTree) {
    ASSERT_TRUE(client_.complete()) << "this Wine has no UI Automation client";
    HUIANODE root = nullptr;
    ASSERT_TRUE(SUCCEEDED(client_.fromHandle(window_, &root)) && root);
    HUIANODE logo = client_.step(root, kFirstChild);
    ASSERT_NE(logo, nullptr);
    HUIANODE text = client_.step(logo, kNextSibling);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(client_.name(text), L"Veltrin Delivery");
    HUIANODE parent = client_.step(text, kParent);
    ASSERT_NE(parent, nullptr);
    HUIANODE first = client_.step(parent, kFirstChild);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(client_.name(first), L"Veltrin Delivery logo");

    // The same nodes with new states: an element a client holds answers from the current tree.
    veltrin::SemanticsNode changed = productTree();
    changed.children[1].name = "Veltrin Delivery (offline)";
    changed.children[2].disabled = false;
    update(changed);
    EXPECT_EQ(client_.name(text), L"Veltrin Delivery (offline)");
    HUIANODE back = client_.step(text, kNextSibling);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(client_.number(back, UIA_IsEnabledPropertyId), 1);
    EXPECT_EQ(client_.number(back, UIA_IsKeyboardFocusablePropertyId), 1);
    for (HUIANODE n : {back, first, parent, text, logo, root}) client_.release(n);
}

}  // namespace
