/*
 * Models the manager, policy, profile and applications as a chain of COM objects, with the entry
 * standing apart from it. FakeObject gives each object its reference count and its way to the
 * journal, and FakeLink adds the step to the next object, counting a reference on it as it is
 * handed out. An implemented call, other than a plain getter of the entry, is journaled and then
 * answers what the journal decides. Firewall holds the journal and the objects by value, so it
 * must outlive the interface pointers taken from it.
 */
#pragma once

// Stand-ins for the system's firewall objects (Wine's answer success to
// everything): each writes the calls it takes to a shared journal, and the
// call a case names fails.

#include <QString>
#include <QStringList>

// windows.h first: netfw.h builds on its declarations.
#include <netfw.h>
#include <windows.h>

// COM objects are released, never deleted through their interfaces, which
// have no virtual destructor.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace fakefw {

// Keeps the calls in the order they arrive, so a case can compare the whole sequence. While
// failing is empty, no call named here matches it and all of them succeed.
struct Journal {
    QStringList calls;
    // The call (as journaled, without its value) that answers E_FAIL.
    QString failing;

    // The default value is a null string, which is not the same as an empty one: null journals the
    // bare call, empty journals the call and a trailing space.
    HRESULT record(const QString& call, const QString& value = QString());
};

// Counts references without owning: the case owns each object and checks that
// every reference the code took was given back.
template <typename Interface> class FakeObject : public Interface {
public:
    // Keeps only a reference to the journal, which has to live longer than the object.
    explicit FakeObject(Journal& journal) : m_journal(journal) {}
    virtual ~FakeObject() = default;
    // A copy would start a count of its own, and references taken on it would escape the check on
    // the original.
    FakeObject(const FakeObject&) = delete;
    FakeObject& operator=(const FakeObject&) = delete;

    ULONG references() const { return m_references; }

    // Follows the COM contract: success hands out a counted pointer, failure a null one. One cast
    // serves all three ids because the interfaces derive from each other in a single line,
    // IUnknown first.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) || iid == __uuidof(Interface)) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    // Reaching 0 destroys nothing, so the same object can be handed out again later in the case.
    ULONG STDMETHODCALLTYPE Release() override { return --m_references; }

    // Nothing is reached late-bound.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }

protected:
    // A fake returns this result as its own answer, which is how the call named in the journal
    // comes to fail.
    HRESULT record(const QString& call, const QString& value = QString()) {
        return m_journal.record(call, value);
    }

private:
    Journal& m_journal;
    // Starts at 0 and not at the 1 of a freshly created COM object, since nobody has been handed a
    // pointer yet.
    ULONG m_references = 0;
};

// An object of the chain that hands out the next one.
template <typename Interface, typename Next> class FakeLink : public FakeObject<Interface> {
public:
    // Binds to the next object without counting a reference, so the chain itself never keeps
    // allReleased from holding.
    FakeLink(Journal& journal, Next& next) : FakeObject<Interface>(journal), m_next(next) {}

protected:
    // Hands out the next object unless the call fails.
    template <typename NextInterface>
    HRESULT handOutNext(const QString& call, NextInterface** out) {
        // Journals first, so a refused step still shows. The base class depends on a template
        // parameter, so record is found only through this.
        const HRESULT result = this->record(call);
        *out = nullptr;
        if (SUCCEEDED(result)) {
            // The reference belongs to the caller: after one get_CurrentProfile the profile counts
            // 1 until the caller releases it. A failed call counts nothing and leaves the pointer
            // null.
            m_next.AddRef();
            *out = &m_next;
        }
        return result;
    }

private:
    Next& m_next;
};

// The rule being made; the collection reads it back when it is added.
class FakeEntry : public FakeObject<INetFwAuthorizedApplication> {
public:
    using FakeObject::FakeObject;

    // The caller owns the returned BSTR and has to free it, as FakeApplications::Add does.
    HRESULT STDMETHODCALLTYPE get_Name(BSTR* name) override;
    HRESULT STDMETHODCALLTYPE put_Name(BSTR name) override;
    HRESULT STDMETHODCALLTYPE get_ProcessImageFileName(BSTR* image) override;
    HRESULT STDMETHODCALLTYPE put_ProcessImageFileName(BSTR image) override;
    HRESULT STDMETHODCALLTYPE get_IpVersion(NET_FW_IP_VERSION* version) override {
        return read(m_version, version);
    }
    HRESULT STDMETHODCALLTYPE put_IpVersion(NET_FW_IP_VERSION version) override {
        return write(QStringLiteral("entry.IpVersion"), m_version, version);
    }
    HRESULT STDMETHODCALLTYPE get_Scope(NET_FW_SCOPE* scope) override {
        return read(m_scope, scope);
    }
    HRESULT STDMETHODCALLTYPE put_Scope(NET_FW_SCOPE scope) override {
        return write(QStringLiteral("entry.Scope"), m_scope, scope);
    }
    HRESULT STDMETHODCALLTYPE get_RemoteAddresses(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_RemoteAddresses(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Enabled(VARIANT_BOOL* enabled) override {
        return read(m_enabled, enabled);
    }
    HRESULT STDMETHODCALLTYPE put_Enabled(VARIANT_BOOL enabled) override {
        return write(QStringLiteral("entry.Enabled"), m_enabled, enabled);
    }

private:
    // Leaves no trace in the journal, so the reads that Add makes do not mix with the calls a case
    // expects.
    template <typename T> static HRESULT read(T field, T* value) {
        *value = field;
        return S_OK;
    }
    // Stores before it records, so a setter named to fail has still changed the field. Values are
    // journaled as numbers: VARIANT_TRUE is -1, so enabling the entry gives "entry.Enabled -1".
    template <typename T> HRESULT write(const QString& call, T& field, T value) {
        field = value;
        return record(call, QString::number(value));
    }

    QString m_name;
    QString m_image;
    // A rule added with none of its setters called ends in "scope 1 | ip 0 | enabled 0", so a
    // forgotten setter shows in the journal.
    NET_FW_IP_VERSION m_version = NET_FW_IP_VERSION_V4;
    NET_FW_SCOPE m_scope = NET_FW_SCOPE_LOCAL_SUBNET;
    VARIANT_BOOL m_enabled = VARIANT_FALSE;
};

// Journals a removal by its image path, an addition by the rule as it is then.
class FakeApplications : public FakeObject<INetFwAuthorizedApplications> {
public:
    using FakeObject::FakeObject;

    // The calls answering E_NOTIMPL are not journaled; the code under test sees the error, but a
    // case finds no line for it.
    HRESULT STDMETHODCALLTYPE get_Count(LONG*) override { return E_NOTIMPL; }
    // Keeps neither the pointer nor a reference to the entry, only its text, so later changes to
    // the entry do not alter what was journaled.
    HRESULT STDMETHODCALLTYPE Add(INetFwAuthorizedApplication* app) override;
    HRESULT STDMETHODCALLTYPE Remove(BSTR image) override;
    HRESULT STDMETHODCALLTYPE Item(BSTR, INetFwAuthorizedApplication**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get__NewEnum(IUnknown**) override { return E_NOTIMPL; }
};

// Last link before the collection. Only the way to the applications works; the remaining settings
// of the profile answer E_NOTIMPL.
class FakeProfile : public FakeLink<INetFwProfile, FakeApplications> {
public:
    using FakeLink::FakeLink;

    HRESULT STDMETHODCALLTYPE
    get_AuthorizedApplications(INetFwAuthorizedApplications** applications) override {
        return handOutNext(QStringLiteral("profile.AuthorizedApplications"), applications);
    }
    HRESULT STDMETHODCALLTYPE get_Type(NET_FW_PROFILE_TYPE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_FirewallEnabled(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_FirewallEnabled(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ExceptionsNotAllowed(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_ExceptionsNotAllowed(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_NotificationsDisabled(VARIANT_BOOL*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE put_NotificationsDisabled(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE
    get_UnicastResponsesToMulticastBroadcastDisabled(VARIANT_BOOL*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE
    put_UnicastResponsesToMulticastBroadcastDisabled(VARIANT_BOOL) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_RemoteAdminSettings(INetFwRemoteAdminSettings**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_IcmpSettings(INetFwIcmpSettings**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_GloballyOpenPorts(INetFwOpenPorts**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_Services(INetFwServices**) override { return E_NOTIMPL; }
};

// Hands out the same profile whichever is current; asking for a profile by type is not supported.
class FakePolicy : public FakeLink<INetFwPolicy, FakeProfile> {
public:
    using FakeLink::FakeLink;

    HRESULT STDMETHODCALLTYPE get_CurrentProfile(INetFwProfile** profile) override {
        return handOutNext(QStringLiteral("policy.CurrentProfile"), profile);
    }
    HRESULT STDMETHODCALLTYPE GetProfileByType(NET_FW_PROFILE_TYPE, INetFwProfile**) override {
        return E_NOTIMPL;
    }
};

// Head of the chain. Walking it down journals "manager.LocalPolicy", "policy.CurrentProfile" and
// "profile.AuthorizedApplications" in that order. With "policy.CurrentProfile" set to fail, a
// caller that stops there leaves the first two lines, one reference on the policy to give back and
// none on the profile.
class FakeManager : public FakeLink<INetFwMgr, FakePolicy> {
public:
    using FakeLink::FakeLink;

    HRESULT STDMETHODCALLTYPE get_LocalPolicy(INetFwPolicy** policy) override {
        return handOutNext(QStringLiteral("manager.LocalPolicy"), policy);
    }
    HRESULT STDMETHODCALLTYPE get_CurrentProfileType(NET_FW_PROFILE_TYPE*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE RestoreDefaults() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsPortAllowed(BSTR, NET_FW_IP_VERSION, LONG, BSTR, NET_FW_IP_PROTOCOL,
                                            VARIANT*, VARIANT*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE IsIcmpTypeAllowed(NET_FW_IP_VERSION, BSTR, BYTE, VARIANT*,
                                                VARIANT*) override {
        return E_NOTIMPL;
    }
};

// The whole chain, from the manager down to the rule.
struct Firewall {
    // Members are built in the order they are declared and each takes references to ones above it,
    // so the journal comes first and the chain is listed from its end to its head. Destruction
    // runs the other way round.
    Journal journal;
    FakeApplications applications{journal};
    FakeProfile profile{journal, applications};
    FakePolicy policy{journal, profile};
    FakeManager manager{journal, policy};
    // No link hands the entry out; a case has to pass it to the code itself.
    FakeEntry entry{journal};

    // Every reference the code took was given back.
    bool allReleased() const;
};

} // namespace fakefw

#pragma GCC diagnostic pop
