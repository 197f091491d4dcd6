// The engine's text field in its Win32 view: text composed with the input method (IMM32) shows
// in the field as it is composed and is typed when committed, the window has no input context
// while no field has the focus, and UI Automation reads and replaces the field's text through
// the Value pattern.
#include <gtest/gtest.h>
#include <windows.h>

#include <imm.h>
#include <uiautomationclient.h>

#include <memory>
#include <string>

#include "engine/material/text_field.h"
#include "engine/widgets/view.h"
#include "gdiplus_session.h"
#include "uia_provider.h"
#include "win32_loop.h"
#include "win32_view.h"

namespace {

using namespace veltrin;

// The Value pattern's interface, as documented.
const GUID kValueProviderIid = {0xc7935180, 0x6fb3, 0x4201, {0xb1, 0x74, 0x7d, 0xf7, 0x3a, 0xdb, 0xf6, 0x4a}};
// Calls go through the vtable by position, so the order of these methods, after the three of
// IUnknown, must stay as it is.
struct ValueProvider : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetValue(LPCWSTR value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Value(BSTR* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL* out) = 0;
};

// Depth first, a node before its children, so the first match in tree order wins. The result
// points into the given tree and is valid only as long as that tree is.
const SemanticsNode* findRole(const SemanticsNode& node, SemanticsRole role) {
    if (node.role == role) return &node;
    for (const auto& child : node.children)
        if (const SemanticsNode* found = findRole(child, role)) return found;
    return nullptr;
}

class TextFieldInput : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gdiplus_.ok());
        ASSERT_TRUE(backend_.create(600, 200));
        backend_.attach(view_);
        top_ = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 50, 50, 600, 200, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
        // SetParent does not change the style itself, so the window is made a child before it is
        // moved under the top-level window.
        SetWindowLongPtrW(backend_.window(), GWL_STYLE, WS_CHILD | WS_VISIBLE);
        SetParent(backend_.window(), top_);
        MoveWindow(backend_.window(), 0, 0, 600, 200, TRUE);
        auto field = std::make_shared<material::TextField>(controller_);
        field->label = "Find";
        field->focus = focus_;
        // The button gives Tab somewhere to go when it leaves the field, and is the control
        // without a Value pattern in the last test.
        view_.setRoot(column({make<material::FilledButton>("Other", [] {}), field}));
        backend_.drawNow();
        ShowWindow(top_, SW_SHOW);
        SetActiveWindow(top_);
        SetFocus(backend_.window());
        pump();
    }
    void TearDown() override {
        view_.clear();
        // Destroying a window destroys its children too, so the view's window is taken out first
        // and stays with the backend.
        SetParent(backend_.window(), nullptr);
        DestroyWindow(top_);
    }
    // Handles what is queued now and returns without waiting for more, then draws, so that checks
    // see the state after the messages.
    void pump() {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        backend_.drawNow();
    }
    void focusField() {
        focus_->requestFocus();
        pump();
    }
    // The window's input context, or null when it has none.
    bool hasInputContext() const {
        HIMC context = ImmGetContext(backend_.window());
        if (context) ImmReleaseContext(backend_.window(), context);
        return context != nullptr;
    }
    // The field's Value pattern, as UI Automation is handed it.
    ValueProvider* valuePattern() {
        const SemanticsNode* field = findRole(view_.semantics(), SemanticsRole::textField);
        if (!field) return nullptr;
        IRawElementProviderSimple* element = backend_.accessibility().provider(field->id);
        if (!element) return nullptr;
        IUnknown* pattern = nullptr;
        element->GetPatternProvider(UIA_ValuePatternId, &pattern);
        element->Release();
        ValueProvider* value = nullptr;
        if (pattern) pattern->QueryInterface(kValueProviderIid, reinterpret_cast<void**>(&value));
        if (pattern) pattern->Release();
        return value;
    }

    // Members are built in this order and destroyed in reverse: the backend needs the loop, the
    // view needs the backend, and GDI+ outlasts them all.
    GdiplusSession gdiplus_;
    Win32Loop loop_;
    CurrentLoop current_{loop_};
    Win32View backend_{loop_, L""};
    View view_{backend_};
    std::shared_ptr<TextEditingController> controller_ = std::make_shared<TextEditingController>();
    std::shared_ptr<FocusHandle> focus_ = std::make_shared<FocusHandle>();
    HWND top_ = nullptr;
};

TEST_F(TextFieldInput, TheWindowHasAnInputContextOnlyWhileAFieldHasTheFocus) {
    EXPECT_FALSE(hasInputContext()) << "keys reach the view's shortcuts unchanged";
    focusField();
    EXPECT_TRUE(hasInputContext());
    view_.handleKey(KeyEvent{.key = Key::tab, .name = "Tab"});  // to the next control
    pump();
    EXPECT_FALSE(hasInputContext());
}

TEST_F(TextFieldInput, ComposedTextShowsInTheFieldAndIsTypedWhenCommitted) {
    controller_->setText("ab");
    focusField();
    HIMC context = ImmGetContext(backend_.window());
    ASSERT_NE(context, nullptr);
    std::wstring reading = L"\u306b\u307b\u3093";  // にほん
    // The length is in bytes: three UTF-16 units make 6.
    ASSERT_TRUE(ImmSetCompositionStringW(context, SCS_SETSTR, reading.data(),
                                         static_cast<DWORD>(reading.size() * sizeof(wchar_t)), nullptr, 0));
    pump();
    // The text already holds the composed characters, so it reads the same before and after the
    // commit; only the composing range tells the two states apart.
    EXPECT_EQ(controller_->text(), "ab\u306b\u307b\u3093");
    EXPECT_TRUE(controller_->value().composing.has_value()) << "shown as composing, not typed yet";

    // The commit must replace the composing range. Inserting the result beside it would leave the
    // three characters in the field twice.
    ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_COMPLETE, 0);
    pump();
    EXPECT_EQ(controller_->text(), "ab\u306b\u307b\u3093") << "committed once, not twice";
    EXPECT_FALSE(controller_->value().composing.has_value());
    ImmReleaseContext(backend_.window(), context);
}

TEST_F(TextFieldInput, LeavingTheFieldKeepsWhatWasComposedAsPlainTextAndEndsTheComposition) {
    focusField();
    HIMC context = ImmGetContext(backend_.window());
    ASSERT_NE(context, nullptr);
    std::wstring reading = L"\u304b";
    ImmSetCompositionStringW(context, SCS_SETSTR, reading.data(), static_cast<DWORD>(reading.size() * sizeof(wchar_t)),
                             nullptr, 0);
    ImmReleaseContext(backend_.window(), context);
    pump();
    // Makes sure a composition really began, since the result of setting it is not checked above;
    // without one, the checks after Tab would prove little.
    ASSERT_TRUE(controller_->value().composing.has_value());
    view_.handleKey(KeyEvent{.key = Key::tab, .name = "Tab"});
    pump();
    EXPECT_EQ(controller_->text(), "\u304b");
    EXPECT_FALSE(controller_->value().composing.has_value());

    // Back in the field, the input method has nothing left over to commit a second time.
    focusField();
    context = ImmGetContext(backend_.window());
    ASSERT_NE(context, nullptr);
    // With no buffer the call returns the size in bytes, or a negative error code. An empty
    // composition gives 0, while a leftover character would give 2.
    EXPECT_LE(ImmGetCompositionStringW(context, GCS_COMPSTR, nullptr, 0), 0);
    // Asks for a commit although nothing is being composed; a leftover would show up as the
    // character doubled.
    ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_COMPLETE, 0);
    ImmReleaseContext(backend_.window(), context);
    pump();
    EXPECT_EQ(controller_->text(), "\u304b");
}

TEST_F(TextFieldInput, UiAutomationReadsAndReplacesTheFieldsText) {
    controller_->setText("invoice");
    pump();
    ValueProvider* value = valuePattern();
    ASSERT_NE(value, nullptr) << "a text field has the Value pattern";
    BSTR text = nullptr;
    ASSERT_EQ(value->get_Value(&text), S_OK);
    // A BSTR carries its own length, which is used here instead of a search for the terminator.
    // The caller frees it.
    EXPECT_EQ(std::wstring(text, SysStringLen(text)), L"invoice");
    SysFreeString(text);
    // Starts as TRUE so that a provider that reports success without writing the answer fails the
    // check.
    BOOL readOnly = TRUE;
    ASSERT_EQ(value->get_IsReadOnly(&readOnly), S_OK);
    EXPECT_FALSE(readOnly);

    // The accents and Hebrew letters take two bytes each in UTF-8, so this also covers the
    // conversion from UTF-16. The old text must be gone, not added to.
    EXPECT_EQ(value->SetValue(L"r\u00e9sum\u00e9 \u05e9\u05dc\u05d5\u05dd"), S_OK);
    pump();
    EXPECT_EQ(controller_->text(), "r\u00e9sum\u00e9 \u05e9\u05dc\u05d5\u05dd");
    value->Release();

    // A button has no Value pattern.
    const SemanticsNode* button = findRole(view_.semantics(), SemanticsRole::button);
    ASSERT_NE(button, nullptr);
    IRawElementProviderSimple* element = backend_.accessibility().provider(button->id);
    ASSERT_NE(element, nullptr);
    IUnknown* pattern = nullptr;
    element->GetPatternProvider(UIA_ValuePatternId, &pattern);
    EXPECT_EQ(pattern, nullptr);
    element->Release();
}

}  // namespace
