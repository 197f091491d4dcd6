#pragma once

#include <unknwn.h>

#include <atomic>
#include <utility>

#include "web_view/windows/com_ptr.h"

namespace veltrin::webview {

// The runtime's completion and event handlers are one-method COM interfaces. makeHandler<I>
// turns a callable into such an object: reference counted, answering IUnknown and I, calling
// the callable from Invoke with Invoke's own arguments.
template <class Interface, class Method>
struct HandlerInvoke;

template <class Interface, class... Args>
struct HandlerInvoke<Interface, HRESULT (STDMETHODCALLTYPE Interface::*)(Args...)> {
    template <class Function>
    class Object final : public Interface {
    public:
        Object(const IID& iid, Function f) : iid_(iid), f_(std::move(f)) {}
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
            if (!out) return E_POINTER;
            if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, iid_)) {
                *out = static_cast<Interface*>(this);
                AddRef();
                return S_OK;
            }
            *out = nullptr;
            return E_NOINTERFACE;
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
        ULONG STDMETHODCALLTYPE Release() override {
            const ULONG left = --references_;
            if (left == 0) delete this;
            return left;
        }
        HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return f_(args...); }

    private:
        IID iid_;
        Function f_;
        std::atomic<ULONG> references_{1};
    };
};

template <class Interface, class Function>
ComPtr<Interface> makeHandler(const IID& iid, Function f) {
    using Invoke = HandlerInvoke<Interface, decltype(&Interface::Invoke)>;
    return ComPtr<Interface>::adopt(new typename Invoke::template Object<Function>(iid, std::move(f)));
}

}  // namespace veltrin::webview
