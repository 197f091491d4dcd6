/*
 * Answers UI Automation clients, such as screen readers, from the view's semantics tree.
 * WM_GETOBJECT hands out the root element; from there clients navigate to further elements, which
 * are created on demand, cached by node id and look their node up again on each call. A new tree
 * goes into the mirror first, then elements of vanished nodes are cut off from their owner, and
 * only then are events raised, and only once a client has connected. Elements are reference
 * counted and may outlive both their node and the owner, so losing the owner is a normal state in
 * which they report themselves unavailable. UIAutomationCore.dll is loaded at run time, and each
 * function taken from it may be missing.
 */
#include "uia_provider.h"

#include <ole2.h>
#include <oleauto.h>
#include <uiautomationclient.h>
#include <uiautomationcore.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "engine/event_loop.h"
#include "engine/widgets/view.h"
#include "engine/windows/handles.h"
#include "engine/windows/text.h"

namespace veltrin {

namespace {

// Identifiers from the UI Automation documentation that the cross compiler's headers lack (its
// uiautomationcoreapi.h does not compile as C++).
constexpr long kRootObjectId = -25;
// First entry of a runtime id that is only unique within its window: UI Automation replaces it
// with the window's own id, so {3, 12} names node 12 of this window.
constexpr int kAppendRuntimeId = 3;
// Returned once the element's node or owner is gone; clients then drop the element.
constexpr HRESULT kElementNotAvailable = static_cast<HRESULT>(0x80040201);
// Returned while the node still exists but does not accept the requested action at the moment.
constexpr HRESULT kElementNotEnabled = static_cast<HRESULT>(0x80040200);
constexpr int kButtonControlType = 50000;
constexpr int kEditControlType = 50004;
constexpr int kImageControlType = 50006;
constexpr int kProgressBarControlType = 50012;
constexpr int kTextControlType = 50020;
constexpr int kGroupControlType = 50026;
constexpr int kPaneControlType = 50033;
constexpr int kFocusChangedEvent = 20005;
constexpr int kLiveRegionChangedEvent = 20024;
constexpr int kHeadingLevel1 = 80051;
constexpr int kHeadingLevelNone = 80050;
constexpr int kLiveSettingPolite = 1;
constexpr int kNotificationKindActionCompleted = 2;
constexpr int kNotificationProcessingAll = 2;
constexpr int kStructureChildrenInvalidated = 2;

// The Invoke pattern's interface (documented; not in the cross compiler's headers).
const GUID kInvokeProviderIid = {0x54fcb24b, 0xe18e, 0x47a2, {0xb4, 0xd3, 0xec, 0xcb, 0xe7, 0x75, 0x99, 0xa2}};
// Clients call through the vtable, so the slots must match the system's interface: the three of
// IUnknown, then Invoke. Adding or reordering virtual methods here would make them call the wrong
// one.
struct InvokeProvider : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke() = 0;
};

// The Value pattern's interface (documented; not in the cross compiler's headers either).
const GUID kValueProviderIid = {0xc7935180, 0x6fb3, 0x4201, {0xb1, 0x74, 0x7d, 0xf7, 0x3a, 0xdb, 0xf6, 0x4a}};
// As above, the declaration order is the binary contract: SetValue, get_Value, get_IsReadOnly,
// directly after IUnknown's slots.
struct ValueProvider : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetValue(LPCWSTR value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Value(BSTR* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL* out) = 0;
};

using ReturnRawElementProvider = LRESULT(WINAPI*)(HWND, WPARAM, LPARAM, IRawElementProviderSimple*);
using HostProviderFromHwnd = HRESULT(WINAPI*)(HWND, IRawElementProviderSimple**);
using RaiseAutomationEvent = HRESULT(WINAPI*)(IRawElementProviderSimple*, EVENTID);
using RaiseStructureChangedEvent = HRESULT(WINAPI*)(IRawElementProviderSimple*, int, int*, int);
using RaisePropertyChangedEvent = HRESULT(WINAPI*)(IRawElementProviderSimple*, PROPERTYID, VARIANT, VARIANT);
using RaiseNotificationEvent = HRESULT(WINAPI*)(IRawElementProviderSimple*, int, int, BSTR, BSTR);

// Looks up an exported function and gives it the type F. The result is null when the library did
// not load or lacks the export, so callers test it before use. F must match the export's real
// signature, since nothing checks the cast.
template <typename F>
F entry(HMODULE module, const char* name) {
    return module ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

// The switch has no default, so compilers that warn about unhandled enumerators can point out a
// role added later. The return after it covers values outside the enumeration.
int controlType(const SemanticsNode& node) {
    switch (node.role) {
        case SemanticsRole::button:
            return kButtonControlType;
        case SemanticsRole::image:
            return kImageControlType;
        case SemanticsRole::text:
            return kTextControlType;
        case SemanticsRole::progress:
            return kProgressBarControlType;
        // A status reads as plain text; what sets it apart is the live setting reported in
        // GetPropertyValue.
        case SemanticsRole::status:
            return kTextControlType;
        case SemanticsRole::platformView:
            return kPaneControlType;
        case SemanticsRole::textField:
            return kEditControlType;
        case SemanticsRole::group:
            return kGroupControlType;
    }
    return kGroupControlType;
}

// The caller owns the result: it either frees it with SysFreeString or passes it to a COM client,
// which then does. Empty text gives an empty BSTR, not null; null means the allocation failed. The
// length is passed explicitly, so the text is not cut at an embedded zero.
BSTR bstrFrom(const std::string& utf8) {
    std::wstring wide = win32::widen(utf8);
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

}  // namespace

// One node of the tree (id 0: the view's window, the fragment root). It only keeps its id:
// what it answers is looked up in the owner's current tree, and once its node is gone (or the
// window is), it answers that it is no longer available.
class UiaElement : public IRawElementProviderSimple,
                   public IRawElementProviderFragment,
                   public IRawElementProviderFragmentRoot,
                   public InvokeProvider,
                   public ValueProvider {
public:
    // The owner is a plain back pointer that holds no reference. It has to be cleared through
    // orphan() before the owner is destroyed, because clients may keep the element longer.
    UiaElement(UiaSemantics* owner, int id) : owner_(owner), id_(id) {}
    void orphan() { owner_ = nullptr; }
    int id() const { return id_; }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // IUnknown is always answered with the same base. The class inherits IUnknown several
        // times, and COM compares these pointers to tell whether two interfaces belong to one
        // object. The static_casts matter too, as each base sits at its own offset.
        if (iid == IID_IUnknown || iid == __uuidof(IRawElementProviderSimple))
            *out = static_cast<IRawElementProviderSimple*>(this);
        else if (iid == __uuidof(IRawElementProviderFragment))
            *out = static_cast<IRawElementProviderFragment*>(this);
        else if (iid == __uuidof(IRawElementProviderFragmentRoot) && id_ == 0)
            *out = static_cast<IRawElementProviderFragmentRoot*>(this);
        else if (iid == kInvokeProviderIid && invokable())
            *out = static_cast<InvokeProvider*>(this);
        else if (iid == kValueProviderIid && editable())
            *out = static_cast<ValueProvider*>(this);
        else
            return E_NOINTERFACE;
        // The pointer handed out carries its own reference, which the client releases.
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        LONG left = InterlockedDecrement(&refs_);
        if (left == 0) delete this;
        // Uses the local copy of the count, since the object, and refs_ with it, may already be
        // deleted.
        return static_cast<ULONG>(left);
    }

    // IRawElementProviderSimple
    HRESULT STDMETHODCALLTYPE get_ProviderOptions(enum ProviderOptions* out) override {
        if (!out) return E_POINTER;
        // With COM threading, UI Automation delivers calls according to the COM apartment of the
        // provider instead of on threads of its own. An orphaned element has no owner to ask and
        // reports this option as well.
        const bool comThreading = !owner_ || owner_->comThreading();
        *out = static_cast<enum ProviderOptions>(ProviderOptions_ServerSideProvider |
                                                 (comThreading ? ProviderOptions_UseComThreading : 0));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID pattern, IUnknown** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!alive()) return kElementNotAvailable;
        // A pattern the node does not support is not an error: the answer is S_OK with a null
        // pointer.
        if (pattern == UIA_InvokePatternId && invokable()) {
            *out = static_cast<InvokeProvider*>(this);
            AddRef();
        }
        if (pattern == UIA_ValuePatternId && editable()) {
            *out = static_cast<ValueProvider*>(this);
            AddRef();
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID property, VARIANT* out) override {
        if (!out) return E_POINTER;
        // Leaves VT_EMPTY in place, which tells UI Automation that the provider has no value of
        // its own for the property. Every case below that sets nothing relies on this.
        VariantInit(out);
        const SemanticsNode* node = current();
        if (!node) return kElementNotAvailable;
        auto setInt = [&](int v) {
            out->vt = VT_I4;
            out->lVal = v;
        };
        auto setBool = [&](bool v) {
            out->vt = VT_BOOL;
            out->boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
        };
        // The window's own element gets its other properties from the window (host provider).
        if (id_ == 0) return S_OK;
        switch (property) {
            case UIA_ControlTypePropertyId:
                setInt(controlType(*node));
                break;
            case UIA_NamePropertyId:
                if (!node->name.empty()) {
                    out->vt = VT_BSTR;
                    out->bstrVal = bstrFrom(node->name);
                }
                break;
            case UIA_AutomationIdPropertyId:
                out->vt = VT_BSTR;
                out->bstrVal = bstrFrom("node-" + std::to_string(id_));
                break;
            case UIA_IsKeyboardFocusablePropertyId:
                setBool(node->focusable && !node->disabled);
                break;
            case UIA_HasKeyboardFocusPropertyId:
                // The tree may mark a node as focused while another window has the keyboard, so
                // both must hold. The leading colons reach the Win32 function, which this class's
                // own GetFocus would otherwise hide.
                setBool(node->focused && ::GetFocus() == owner_->window());
                break;
            case UIA_IsEnabledPropertyId:
                setBool(!node->disabled);
                break;
            case UIA_IsControlElementPropertyId:
            case UIA_IsContentElementPropertyId:
                setBool(true);
                break;
            case UIA_HeadingLevelPropertyId:
                // The tree only knows whether a node is a heading, so each heading is reported as
                // level 1.
                setInt(node->heading ? kHeadingLevel1 : kHeadingLevelNone);
                break;
            case UIA_IsValuePatternAvailablePropertyId:
                setBool(editable());
                break;
            case UIA_ValueValuePropertyId:
                if (editable()) {
                    out->vt = VT_BSTR;
                    out->bstrVal = bstrFrom(node->textValue.text);
                }
                break;
            case UIA_ValueIsReadOnlyPropertyId:
                if (editable()) setBool(node->disabled);
                break;
            case UIA_LiveSettingPropertyId:
                if (node->role == SemanticsRole::status) setInt(kLiveSettingPolite);
                break;
            default:
                break;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // A null host with S_OK means that no window stands behind the element.
        if (!owner_) return S_OK;
        if (id_ == 0) return owner_->hostProvider(owner_->window(), reinterpret_cast<void**>(out));
        // A platform view hosts its native child window: that window's own tree continues here.
        if (const SemanticsNode* node = current(); node && node->role == SemanticsRole::platformView)
            if (HWND child = owner_->nativeChild(node->platformViewId))
                return owner_->hostProvider(child, reinterpret_cast<void**>(out));
        return S_OK;
    }

    // IRawElementProviderFragment
    HRESULT STDMETHODCALLTYPE Navigate(enum NavigateDirection direction, IRawElementProviderFragment** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        const SemanticsNode* node = current();
        if (!node) return kElementNotAvailable;
        // Negative stands for no neighbour in that direction. Zero cannot, because it is the id of
        // the root and a valid parent.
        int target = -1;
        if (direction == NavigateDirection_FirstChild && !node->children.empty()) target = node->children.front().id;
        if (direction == NavigateDirection_LastChild && !node->children.empty()) target = node->children.back().id;
        // The root gets no parent or siblings here; its place among other windows comes from its
        // host provider.
        if (id_ != 0) {
            const SemanticsNode* parent = owner_->node(owner_->parentOf(id_));
            if (direction == NavigateDirection_Parent) target = owner_->parentOf(id_);
            if (parent &&
                (direction == NavigateDirection_NextSibling || direction == NavigateDirection_PreviousSibling)) {
                auto& siblings = parent->children;
                auto it =
                    std::find_if(siblings.begin(), siblings.end(), [&](const SemanticsNode& s) { return s.id == id_; });
                if (it != siblings.end()) {
                    // With siblings 4, 7 and 9, next from 7 gives 9 and previous gives 4; next
                    // from 9 leaves the target at -1, so the client sees the end of the list.
                    if (direction == NavigateDirection_NextSibling && it + 1 != siblings.end()) target = (it + 1)->id;
                    if (direction == NavigateDirection_PreviousSibling && it != siblings.begin()) target = (it - 1)->id;
                }
            }
        }
        if (target < 0) return S_OK;
        if (UiaElement* e = owner_->element(target)) {
            *out = static_cast<IRawElementProviderFragment*>(e);
            // element() lends its pointer, so the client's reference is added here.
            e->AddRef();
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetRuntimeId(SAFEARRAY** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!alive()) return kElementNotAvailable;
        // The window's element has the id the system gives the window.
        if (id_ == 0) return S_OK;
        *out = SafeArrayCreateVector(VT_I4, 0, 2);
        if (!*out) return E_OUTOFMEMORY;
        // Fills the two entries with the append marker and the node id. SafeArrayPutElement copies
        // each value, so passing the addresses of locals is enough.
        LONG index = 0;
        int append = kAppendRuntimeId;
        SafeArrayPutElement(*out, &index, &append);
        index = 1;
        int id = id_;
        SafeArrayPutElement(*out, &index, &id);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_BoundingRectangle(struct UiaRect* out) override {
        if (!out) return E_POINTER;
        *out = UiaRect{0, 0, 0, 0};
        const SemanticsNode* node = current();
        if (!node) return kElementNotAvailable;
        if (id_ == 0) return S_OK;  // the window's bounds come from the window
        // UiaRect wants a position and a size, not two corners: screen edges 100, 50, 180, 74
        // become left 100, top 50, width 80, height 24.
        RECT r = owner_->screenRect(node->rect);
        *out = UiaRect{static_cast<double>(r.left), static_cast<double>(r.top), static_cast<double>(r.right - r.left),
                       static_cast<double>(r.bottom - r.top)};
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetEmbeddedFragmentRoots(SAFEARRAY** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // No fragment roots are listed here; a platform view's child window is attached through
        // get_HostRawElementProvider instead.
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetFocus() override {
        if (!alive()) return kElementNotAvailable;
        if (id_ == 0) return S_OK;
        // The element first: the window, given the focus, hands it to where the view has it.
        owner_->perform(id_, SemanticsAction::focus);
        ::SetFocus(owner_->window());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_FragmentRoot(IRawElementProviderFragmentRoot** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!owner_) return kElementNotAvailable;
        if (UiaElement* root = owner_->element(0)) {
            *out = static_cast<IRawElementProviderFragmentRoot*>(root);
            root->AddRef();
        }
        return S_OK;
    }

    // IRawElementProviderFragmentRoot
    HRESULT STDMETHODCALLTYPE ElementProviderFromPoint(double x, double y, IRawElementProviderFragment** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!owner_) return kElementNotAvailable;
        // The deepest node whose screen bounds hold the point.
        int found = 0;
        // A std::function, because the lambda has to call itself by name.
        std::function<void(const SemanticsNode&)> walk = [&](const SemanticsNode& n) {
            // Children are only searched inside a parent that holds the point, so a child reaching
            // beyond its parent's bounds is not hit there. Where siblings overlap, the later one
            // replaces the result of the earlier.
            for (const auto& c : n.children) {
                RECT r = owner_->screenRect(c.rect);
                // Right and bottom edges are exclusive: for neighbours spanning 0 to 100 and 100
                // to 200, x = 100 belongs only to the second.
                if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
                    found = c.id;
                    walk(c);
                }
            }
        };
        walk(*owner_->node(0));
        // When no child holds the point, found is still 0 and the root itself is the answer.
        if (UiaElement* e = owner_->element(found)) {
            *out = static_cast<IRawElementProviderFragment*>(e);
            e->AddRef();
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetFocus(IRawElementProviderFragment** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!owner_) return kElementNotAvailable;
        // Without a focused node the result stays null with S_OK.
        if (const SemanticsNode* focused = owner_->node(0)->focusedNode())
            if (UiaElement* e = owner_->element(focused->id)) {
                *out = static_cast<IRawElementProviderFragment*>(e);
                e->AddRef();
            }
        return S_OK;
    }

    // Invoke pattern
    HRESULT STDMETHODCALLTYPE Invoke() override {
        const SemanticsNode* node = current();
        if (!node) return kElementNotAvailable;
        if (!node->hasAction(SemanticsAction::press)) return kElementNotEnabled;
        // Clients wait for this call; the press (which may even remove the button) runs next.
        UiaSemantics* owner = owner_;
        int id = id_;
        // Keeps this element alive until the posted task has run, even if the client or the owner
        // lets go of it first; the Release at the end of the task pairs with it.
        AddRef();
        EventLoop::current().post([this, owner, id] {
            // If the node or the owner went away in the meantime, orphan() has cleared owner_, so
            // the comparison fails and the press is dropped. The captured pointer is only used
            // after this test.
            if (owner_ == owner && owner) owner->perform(id, SemanticsAction::press);
            Release();
        });
        return S_OK;
    }

    // Value pattern: the text of an editable field, which a client may replace.
    HRESULT STDMETHODCALLTYPE SetValue(LPCWSTR value) override {
        const SemanticsNode* node = current();
        if (!node) return kElementNotAvailable;
        if (node->disabled || !node->hasAction(SemanticsAction::setValue)) return kElementNotEnabled;
        // Unlike Invoke, this runs before the call returns, since the client is told whether the
        // field took the text.
        return owner_->setValue(id_, win32::narrow(value)) ? S_OK : kElementNotEnabled;
    }
    HRESULT STDMETHODCALLTYPE get_Value(BSTR* out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        const SemanticsNode* node = current();
        if (!node) return kElementNotAvailable;
        *out = bstrFrom(node->textValue.text);
        return *out ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL* out) override {
        if (!out) return E_POINTER;
        const SemanticsNode* node = current();
        if (!node) return kElementNotAvailable;
        *out = node->disabled || !node->hasAction(SemanticsAction::setValue) ? TRUE : FALSE;
        return S_OK;
    }

private:
    // Private, so that outside code cannot delete an element or put one on the stack; its life
    // ends in Release.
    virtual ~UiaElement() = default;
    bool alive() const { return current() != nullptr; }
    // The single place that decides whether the element still stands for something. The pointer
    // belongs to the owner's tree, so use it within the call and do not store it across an update.
    const SemanticsNode* current() const { return owner_ ? owner_->node(id_) : nullptr; }
    bool editable() const {
        const SemanticsNode* node = current();
        return node && node->role == SemanticsRole::textField;
    }
    // Goes by role alone, so a button without a press action still offers the pattern and Invoke
    // then refuses with kElementNotEnabled.
    bool invokable() const {
        const SemanticsNode* node = current();
        return node && node->role == SemanticsRole::button;
    }

    UiaSemantics* owner_;
    int id_;
    // Starts at one for the reference that the creating code passes to ComPtr's adopt.
    LONG refs_ = 1;
};

UiaSemantics::UiaSemantics(HWND window, std::function<HWND(int)> nativeChild, std::function<double()> scale)
    : window_(window),
      nativeChild_(std::move(nativeChild)),
      scale_(std::move(scale)),
      core_(LoadLibraryW(L"UIAutomationCore.dll")) {
    // The root element exists from the start and stays until destruction; other methods fetch it
    // with elements_.at(0), which would throw if it were missing.
    elements_[0] = win32::ComPtr<UiaElement>::adopt(new UiaElement(this, 0));
}

// The order matters: disconnect still calls into the library, so the library is freed last.
// Orphaning comes before the map lets go, as clients may hold elements that survive it and would
// otherwise keep a dangling owner.
UiaSemantics::~UiaSemantics() {
    disconnect();
    for (auto& [id, e] : elements_) e->orphan();
    elements_.clear();
    if (core_) FreeLibrary(core_);
}

void UiaSemantics::disconnect() {
    // Makes repeated calls harmless, including the one from the destructor after an explicit
    // disconnect.
    if (!connected_) return;
    connected_ = false;
    // Tells UI Automation the window's providers are gone, so clients let go of them.
    if (auto returnProvider = entry<ReturnRawElementProvider>(core_, "UiaReturnRawElementProvider"))
        returnProvider(window_, 0, 0, nullptr);
}

std::optional<LRESULT> UiaSemantics::handleGetObject(WPARAM wParam, LPARAM lParam) {
    // Compares only the low 32 bits: on 64-bit Windows the id may arrive as 0x00000000FFFFFFE7,
    // which becomes -25 after the cast. Requests for other objects are left to the caller.
    if (static_cast<long>(lParam) != kRootObjectId) return std::nullopt;
    auto returnProvider = entry<ReturnRawElementProvider>(core_, "UiaReturnRawElementProvider");
    if (!returnProvider) return std::nullopt;
    // From now on update and announce raise events; until a client asks for the tree they skip
    // that work.
    connected_ = true;
    return returnProvider(window_, wParam, lParam, static_cast<IRawElementProviderSimple*>(elements_.at(0).get()));
}

HRESULT UiaSemantics::hostProvider(HWND window, void** provider) const {
    auto host = entry<HostProviderFromHwnd>(core_, "UiaHostProviderFromHwnd");
    if (!host) return E_NOTIMPL;
    return host(window, reinterpret_cast<IRawElementProviderSimple**>(provider));
}

// Gives the one element for a node, creating it on first use, or null if the tree has no such
// node. The pointer is borrowed from the map: add a reference before handing it out, as provider()
// does.
UiaElement* UiaSemantics::element(int id) {
    if (!node(id)) return nullptr;
    auto it = elements_.find(id);
    if (it == elements_.end())
        it = elements_.emplace(id, win32::ComPtr<UiaElement>::adopt(new UiaElement(this, id))).first;
    return it->second.get();
}

IRawElementProviderSimple* UiaSemantics::provider(int id) {
    UiaElement* e = element(id);
    if (!e) return nullptr;
    e->AddRef();
    return static_cast<IRawElementProviderSimple*>(e);
}

// Takes view coordinates and scales them to pixels before adding the client area's screen origin,
// which is already in pixels. With the origin at (300, 200), edges from 10 to 50 across become 310
// to 350.
RECT UiaSemantics::screenRect(const Rect& logical) const {
    double s = scale_ ? scale_() : 1.0;
    POINT origin{0, 0};
    ClientToScreen(window_, &origin);
    const PixelEdges edges = devicePixelEdges(logical, s);
    return RECT{origin.x + edges.left, origin.y + edges.top, origin.x + edges.right, origin.y + edges.bottom};
}

// Does nothing when the node is gone or the library lacks the function.
void UiaSemantics::raiseEvent(int id, int eventId) {
    auto raise = entry<RaiseAutomationEvent>(core_, "UiaRaiseAutomationEvent");
    UiaElement* e = element(id);
    if (raise && e) raise(static_cast<IRawElementProviderSimple*>(e), eventId);
}

void UiaSemantics::update(const SemanticsNode& root) {
    // The mirror changes first, so every lookup below, and any client call made in response to an
    // event, sees the new tree.
    const SemanticsChanges changes = mirror_.update(root);
    // Elements of nodes that are gone answer that they are no longer available.
    for (int id : changes.gone)
        if (auto it = elements_.find(id); id != 0 && it != elements_.end()) {
            // Dropping the map's reference may not destroy the element, as a client can still hold
            // one; orphaning it is what makes it answer as unavailable. The root is excluded
            // above, because it must stay in the map.
            it->second->orphan();
            elements_.erase(it);
        }
    if (!connected_) return;  // nobody has asked yet
    if (changes.structureChanged)
        if (auto structure = entry<RaiseStructureChangedEvent>(core_, "UiaRaiseStructureChangedEvent")) {
            // Reports the children of the root as invalid whatever part of the tree changed, so
            // clients read the structure again from the top.
            int runtimeId[2] = {kAppendRuntimeId, 0};
            structure(static_cast<IRawElementProviderSimple*>(elements_.at(0).get()), kStructureChildrenInvalidated,
                      runtimeId, 2);
        }
    // Focus moving inside the view is only announced while the window has the keyboard focus.
    if (changes.focusMovedTo && GetFocus() == window_) raiseEvent(*changes.focusMovedTo, kFocusChangedEvent);
    // A field's new text, for readers that follow what is typed (a new selection alone is not one).
    if (auto changed = entry<RaisePropertyChangedEvent>(core_, "UiaRaiseAutomationPropertyChangedEvent"))
        for (const auto& change : changes.textChanged) {
            const SemanticsNode* now = mirror_.node(change.id);
            UiaElement* e = element(change.id);
            // Going from "ab" to "abc" raises the event; moving the caret within "abc" leaves the
            // text equal and is skipped.
            if (!now || !e || now->textValue.text == change.before.text) continue;
            VARIANT before, after;
            before.vt = after.vt = VT_BSTR;
            before.bstrVal = bstrFrom(change.before.text);
            after.bstrVal = bstrFrom(now->textValue.text);
            changed(static_cast<IRawElementProviderSimple*>(e), UIA_ValueValuePropertyId, before, after);
            // The strings remain ours after the call, so both are freed here.
            SysFreeString(before.bstrVal);
            SysFreeString(after.bstrVal);
        }
}

void UiaSemantics::announce(const std::string& text) {
    if (!connected_) return;
    // The text is announced only if a status node shows it, because both events below need an
    // element to be raised on.
    if (const SemanticsNode* status = mirror_.statusShowing(text)) {
        const int id = status->id;
        UiaElement* e = element(id);
        // Windows 10 1709 and later speak a notification; older ones follow the live region.
        if (auto notify = entry<RaiseNotificationEvent>(core_, "UiaRaiseNotificationEvent")) {
            BSTR display = bstrFrom(text);
            BSTR activity = bstrFrom("veltrin-notice");
            notify(static_cast<IRawElementProviderSimple*>(e), kNotificationKindActionCompleted,
                   kNotificationProcessingAll, display, activity);
            SysFreeString(display);
            SysFreeString(activity);
        }
        // Raised in addition to the notification, not only when that function is missing.
        raiseEvent(id, kLiveRegionChangedEvent);
    }
}

}  // namespace veltrin
