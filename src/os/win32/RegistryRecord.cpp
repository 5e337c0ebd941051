#include "os/RegistryRecord.h"

#include <memory>
#include <string>
#include <type_traits>
#include <windows.h>

namespace os {

namespace {

struct KeyClose {
    void operator()(HKEY key) const { RegCloseKey(key); }
};
using Key = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyClose>;

// The store path names a registry root, optionally with a key under which the
// key paths lie ("HKEY_CURRENT_USER\Software\Tests"); any other store path is
// an INI file as on POSIX.
struct RegistryPlace {
    HKEY root = nullptr;
    QString prefix;
};

std::optional<RegistryPlace> registryPlace(const QString& storePath) {
    const qsizetype end = storePath.indexOf(QLatin1Char('\\'));
    const QStringView rootName = QStringView(storePath).left(end);
    RegistryPlace place;
    if (rootName == u"HKEY_CURRENT_USER")
        place.root = HKEY_CURRENT_USER;
    else if (rootName == u"HKEY_LOCAL_MACHINE")
        place.root = HKEY_LOCAL_MACHINE;
    else
        return std::nullopt;
    if (end >= 0)
        place.prefix = storePath.mid(end + 1);
    return place;
}

// Key paths may begin with a backslash; the registry functions take them without.
std::wstring subKey(const RegistryPlace& place, const QString& keyPath) {
    QString key = keyPath;
    while (key.startsWith(QLatin1Char('\\')))
        key.remove(0, 1);
    if (!place.prefix.isEmpty())
        key = place.prefix + QLatin1Char('\\') + key;
    return key.toStdWString();
}

std::optional<QString> readValue(HKEY key, const QString& valueName) {
    const auto* name = reinterpret_cast<const wchar_t*>(valueName.utf16());
    DWORD type = 0;
    DWORD size = 0;
    LSTATUS status = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
    std::wstring data;
    while (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
        if (type != REG_SZ && type != REG_EXPAND_SZ)
            return std::nullopt;
        data.resize(size / sizeof(wchar_t) + 1);
        size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
        status = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                                  &size);
        if (status == ERROR_SUCCESS) {
            data.resize(size / sizeof(wchar_t));
            // Stored strings usually, but not always, end in a terminator.
            while (!data.empty() && data.back() == L'\0')
                data.pop_back();
            return QString::fromStdWString(data);
        }
    }
    return std::nullopt;
}

} // namespace

// The record lives per user: a 64-bit process gets no registry virtualisation,
// so under HKEY_LOCAL_MACHINE only an elevated launcher could write it.
QString RegistryRecord::defaultStorePath() {
    return QStringLiteral("HKEY_CURRENT_USER");
}

namespace {

std::optional<QString> readFrom(const RegistryPlace& place, const QString& keyPath,
                                const QString& valueName, REGSAM view = 0) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(place.root, subKey(place, keyPath).c_str(), 0, KEY_QUERY_VALUE | view,
                      &opened) != ERROR_SUCCESS)
        return std::nullopt;
    const Key key(opened);
    return readValue(key.get(), valueName);
}

} // namespace

std::optional<QString> RegistryRecord::read(const QString& keyPath,
                                            const QString& valueName) const {
    const std::optional<RegistryPlace> place = registryPlace(m_storePath);
    if (!place)
        return readFromFile(keyPath, valueName);
    return readFrom(*place, keyPath, valueName);
}

std::optional<QString> RegistryRecord::readEarlier(const QString& keyPath,
                                                   const QString& valueName) const {
    std::optional<RegistryPlace> place = registryPlace(m_storePath);
    if (!place || place->root != HKEY_CURRENT_USER)
        return std::nullopt;
    place->root = HKEY_LOCAL_MACHINE;
    // Earlier launchers were 32-bit programs: Windows kept what they wrote
    // under SOFTWARE in the 32-bit view.
    for (const REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY})
        if (auto value = readFrom(*place, keyPath, valueName, view))
            return value;
    return std::nullopt;
}

bool RegistryRecord::write(const QString& keyPath, const QString& valueName, const QString& value) {
    const std::optional<RegistryPlace> place = registryPlace(m_storePath);
    if (!place)
        return writeToFile(keyPath, valueName, value);
    HKEY created = nullptr;
    if (RegCreateKeyExW(place->root, subKey(*place, keyPath).c_str(), 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &created,
                        nullptr) != ERROR_SUCCESS)
        return false;
    const Key key(created);
    const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(key.get(), reinterpret_cast<const wchar_t*>(valueName.utf16()), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(value.utf16()), bytes) == ERROR_SUCCESS;
}

} // namespace os
