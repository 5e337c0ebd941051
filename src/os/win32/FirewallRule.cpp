/*
 * Fills in an application entry and puts it in the current profile's list in place of an older one
 * for the same image path. The setters and both list fetches run regardless of earlier failures,
 * while FirstFailure keeps the error to return.
 */
#include "os/win32/FirewallRule.h"

#include <wrl/client.h>

namespace os {

namespace {

using Microsoft::WRL::ComPtr;

// Owns one BSTR; copying is barred because two owners would free the same string twice.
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

// Keeps the first failure of a series of steps that all run.
class FirstFailure {
public:
    void operator<<(HRESULT result) {
        // If put_Name fails and Add later succeeds, the put_Name error is still the result.
        if (SUCCEEDED(m_result) && FAILED(result))
            m_result = result;
    }
    HRESULT result() const { return m_result; }

private:
    HRESULT m_result = S_OK;
};

// Walks from manager to policy to profile to list, stopping at the first failure because the next
// pointer would be null.
HRESULT authorizedApplications(INetFwMgr& manager, ComPtr<INetFwAuthorizedApplications>& apps) {
    ComPtr<INetFwPolicy> policy;
    ComPtr<INetFwProfile> profile;
    HRESULT result = manager.get_LocalPolicy(&policy);
    if (SUCCEEDED(result))
        result = policy->get_CurrentProfile(&profile);
    if (SUCCEEDED(result))
        result = profile->get_AuthorizedApplications(&apps);
    return result;
}

} // namespace

HRESULT addFirewallRule(INetFwMgr& manager, INetFwAuthorizedApplication& entry, const QString& name,
                        const QString& path) {
    const Bstr image(path);
    const Bstr title(name);
    FirstFailure failure;
    failure << entry.put_ProcessImageFileName(image.get());
    failure << entry.put_Name(title.get());
    failure << entry.put_Scope(NET_FW_SCOPE_ALL);
    failure << entry.put_IpVersion(NET_FW_IP_VERSION_ANY);
    failure << entry.put_Enabled(VARIANT_TRUE);
    // An older rule for the same program goes first; the chain is fetched anew for each step.
    ComPtr<INetFwAuthorizedApplications> before;
    const HRESULT fetchedBefore = authorizedApplications(manager, before);
    failure << fetchedBefore;
    // The list pointer is usable only after a successful fetch. Remove matches by image path, not
    // by display name.
    if (SUCCEEDED(fetchedBefore))
        before->Remove(image.get());
    ComPtr<INetFwAuthorizedApplications> after;
    const HRESULT fetchedAfter = authorizedApplications(manager, after);
    failure << fetchedAfter;
    if (SUCCEEDED(fetchedAfter))
        failure << after->Add(&entry);
    return failure.result();
}

} // namespace os
