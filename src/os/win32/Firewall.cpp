/*
 * Creates the firewall's COM objects and hands them to addFirewallRule, which does the actual
 * work. The manager is made first, then the entry, and the first failure skips the rest and
 * becomes the result.
 */
#include "os/Firewall.h"

#include "os/win32/FirewallRule.h"

#include <objbase.h>
#include <wrl/client.h>

namespace os {

namespace {

using Microsoft::WRL::ComPtr;

// Created by programmatic identifier, as the firewall's scripting objects are.
template <typename T> HRESULT create(const wchar_t* progId, ComPtr<T>& object) {
    CLSID clsid;
    const HRESULT found = CLSIDFromProgID(progId, &clsid);
    if (FAILED(found))
        return found;
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&object));
}

} // namespace

HRESULT addSystemFirewallRule(const QString& name, const QString& path) {
    const HRESULT initialised = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    HRESULT result;
    {
        // This scope releases both objects before CoUninitialize, which may unload the code they
        // need.
        ComPtr<INetFwMgr> manager;
        ComPtr<INetFwAuthorizedApplication> entry;
        result = create(L"HNetCfg.FwMgr", manager);
        if (SUCCEEDED(result))
            result = create(L"HNetCfg.FwAuthorizedApplication", entry);
        if (SUCCEEDED(result))
            result = addFirewallRule(*manager.Get(), *entry.Get(), name, path);
    }
    // A failed initialisation, as on a thread in another COM mode, must not be balanced.
    if (SUCCEEDED(initialised))
        CoUninitialize();
    return result;
}

void addFirewallException(const QString& name, const QString& path) {
    // Errors leave the firewall as it was, and nobody is told.
    addSystemFirewallRule(name, path);
}

} // namespace os
