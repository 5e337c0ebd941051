#include "os/Firewall.h"

// windows.h first: the other two build on its declarations.
#include <netfw.h>
#include <objbase.h>
#include <windows.h>

namespace os {

namespace {

template <typename T> class ComRef {
public:
    ComRef() = default;
    ~ComRef() {
        if (m_p)
            m_p->Release();
    }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    T** out() { return &m_p; }
    T* operator->() const { return m_p; }
    T* get() const { return m_p; }

private:
    T* m_p = nullptr;
};

class Bstr {
public:
    explicit Bstr(const QString& text)
        : m_text(SysAllocString(reinterpret_cast<const wchar_t*>(text.utf16()))) {}
    ~Bstr() { SysFreeString(m_text); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR get() const { return m_text; }

private:
    BSTR m_text;
};

// Created by programmatic identifier, as the firewall's scripting objects are.
template <typename T> bool create(const wchar_t* progId, ComRef<T>& object) {
    CLSID clsid;
    return SUCCEEDED(CLSIDFromProgID(progId, &clsid)) &&
           SUCCEEDED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, __uuidof(T),
                                      reinterpret_cast<void**>(object.out())));
}

bool authorizedApplications(INetFwMgr* manager, ComRef<INetFwAuthorizedApplications>& apps) {
    ComRef<INetFwPolicy> policy;
    ComRef<INetFwProfile> profile;
    return SUCCEEDED(manager->get_LocalPolicy(policy.out())) &&
           SUCCEEDED(policy->get_CurrentProfile(profile.out())) &&
           SUCCEEDED(profile->get_AuthorizedApplications(apps.out()));
}

} // namespace

void addFirewallException(const QString& name, const QString& path) {
    const HRESULT initialised = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        ComRef<INetFwMgr> manager;
        ComRef<INetFwAuthorizedApplication> entry;
        if (create(L"HNetCfg.FwMgr", manager) &&
            create(L"HNetCfg.FwAuthorizedApplication", entry)) {
            const Bstr image(path);
            const Bstr title(name);
            entry->put_ProcessImageFileName(image.get());
            entry->put_Name(title.get());
            entry->put_Scope(NET_FW_SCOPE_ALL);
            entry->put_IpVersion(NET_FW_IP_VERSION_ANY);
            entry->put_Enabled(VARIANT_TRUE);
            // An older rule for the same program goes first; the chain is fetched anew for each
            // step.
            ComRef<INetFwAuthorizedApplications> before;
            if (authorizedApplications(manager.get(), before))
                before->Remove(image.get());
            ComRef<INetFwAuthorizedApplications> after;
            if (authorizedApplications(manager.get(), after))
                after->Add(entry.get());
        }
    }
    if (SUCCEEDED(initialised))
        CoUninitialize();
}

} // namespace os
