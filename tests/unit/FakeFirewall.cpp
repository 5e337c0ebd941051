/*
 * Carries out the fakes' calls that handle strings, converting between QString and BSTR on the
 * way. Setters store and then journal, while Add reads the finished rule back through the entry's
 * getters and journals it as one line of text.
 */
#include "FakeFirewall.h"

namespace fakefw {

namespace {

QString fromBstr(BSTR text) {
    // The length comes from the BSTR itself, and SysStringLen gives 0 for a null one.
    return QString::fromWCharArray(text, static_cast<qsizetype>(SysStringLen(text)));
}

HRESULT toBstr(const QString& text, BSTR* out) {
    *out = SysAllocString(reinterpret_cast<const wchar_t*>(text.utf16()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

} // namespace

HRESULT Journal::record(const QString& call, const QString& value) {
    // Journals before the failure is decided, so a failing call is listed too: "entry.Scope" with
    // "1" becomes "entry.Scope 1".
    calls.append(value.isNull() ? call : call + QLatin1Char(' ') + value);
    return call == failing ? E_FAIL : S_OK;
}

HRESULT FakeEntry::get_Name(BSTR* name) {
    return toBstr(m_name, name);
}

HRESULT FakeEntry::put_Name(BSTR name) {
    m_name = fromBstr(name);
    return record(QStringLiteral("entry.Name"), m_name);
}

HRESULT FakeEntry::get_ProcessImageFileName(BSTR* image) {
    return toBstr(m_image, image);
}

HRESULT FakeEntry::put_ProcessImageFileName(BSTR image) {
    m_image = fromBstr(image);
    return record(QStringLiteral("entry.ProcessImageFileName"), m_image);
}

HRESULT FakeApplications::Add(INetFwAuthorizedApplication* app) {
    BSTR image = nullptr;
    BSTR name = nullptr;
    NET_FW_SCOPE scope{};
    NET_FW_IP_VERSION version{};
    VARIANT_BOOL enabled{};
    QString rule = QStringLiteral("unreadable");
    // The chain stops at the first getter that fails and leaves the rule "unreadable".
    if (app && SUCCEEDED(app->get_ProcessImageFileName(&image)) &&
        SUCCEEDED(app->get_Name(&name)) && SUCCEEDED(app->get_Scope(&scope)) &&
        SUCCEEDED(app->get_IpVersion(&version)) && SUCCEEDED(app->get_Enabled(&enabled)))
        rule = QStringLiteral("%1 | %2 | scope %3 | ip %4 | enabled %5")
                   .arg(fromBstr(image), fromBstr(name))
                   .arg(scope)
                   .arg(version)
                   .arg(enabled);
    // Frees whatever was read before a failure; SysFreeString accepts null.
    SysFreeString(image);
    SysFreeString(name);
    return record(QStringLiteral("applications.Add"), rule);
}

HRESULT FakeApplications::Remove(BSTR image) {
    return record(QStringLiteral("applications.Remove"), fromBstr(image));
}

bool Firewall::allReleased() const {
    // One Release too many wraps the unsigned count, so it fails here as well.
    return applications.references() == 0 && profile.references() == 0 &&
           policy.references() == 0 && manager.references() == 0 && entry.references() == 0;
}

} // namespace fakefw
