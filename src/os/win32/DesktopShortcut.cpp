/*
 * Finds the user's desktop folder and saves .lnk files through the shell's COM objects. Creating a
 * shortcut checks the title, builds the path, makes the folder if needed and then saves the link
 * with COM initialised around that step.
 */
#include "os/DesktopShortcut.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <shlobj.h>
#include <shobjidl.h>
#include <wrl/client.h>

namespace os {

namespace {

using Microsoft::WRL::ComPtr;

// The pointer is into the string's own buffer, so the string must outlive its use.
const wchar_t* wide(const QString& text) {
    return reinterpret_cast<const wchar_t*>(text.utf16());
}

// A title names one file in the folder: no separators, nothing Windows
// refuses in a file name.
bool isFileTitle(const QString& title) {
    if (title.isEmpty())
        return false;
    for (const QChar c : title) {
        if (c.unicode() < 0x20 || QStringView(u"\\/:*?\"<>|").contains(c))
            return false;
    }
    return true;
}

bool saveLink(const QString& target, const QString& title, const QString& path) {
    ComPtr<IShellLinkW> link;
    ComPtr<IPersistFile> file;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&link))) ||
        FAILED(link.As(&file)))
        return false;
    // The link stores absolute paths, so a relative target is resolved against the current folder
    // here.
    const QString nativeTarget = QDir::toNativeSeparators(QFileInfo(target).absoluteFilePath());
    const QString folder = QDir::toNativeSeparators(QFileInfo(target).absolutePath());
    // The chain stops at the first failing step, so the file is saved only when all properties
    // were accepted.
    return SUCCEEDED(link->SetPath(wide(nativeTarget))) &&
           SUCCEEDED(link->SetWorkingDirectory(wide(folder))) &&
           SUCCEEDED(link->SetDescription(wide(title))) &&
           SUCCEEDED(link->SetIconLocation(wide(nativeTarget), 0)) &&
           SUCCEEDED(file->Save(wide(path), TRUE));
}

} // namespace

QString desktopFolder() {
    PWSTR path = nullptr;
    QString folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Desktop, 0, nullptr, &path)))
        folder = QString::fromWCharArray(path) + QDir::separator();
    // Needed whether or not the call succeeded; a null pointer is harmless here.
    CoTaskMemFree(path);
    return folder;
}

bool createDesktopShortcut(const QString& target, const QString& title, const QString& folder) {
    if (!isFileTitle(title) || folder.isEmpty())
        return false;
    const QString path =
        QDir::toNativeSeparators(QDir(folder).absoluteFilePath(title + QStringLiteral(".lnk")));
    // An existing file of that name counts as success and stays untouched, even if it points to
    // another target.
    if (QFileInfo::exists(path))
        return true;
    if (!QDir().mkpath(folder))
        return false;
    const HRESULT initialised = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const bool saved = saveLink(target, title, path);
    // Only a successful initialisation, S_FALSE included, is balanced; a thread already in another
    // COM mode makes it fail. The link objects were released when saveLink returned.
    if (SUCCEEDED(initialised))
        CoUninitialize();
    // No half-written link stays behind.
    if (!saved)
        QFile::remove(path);
    return saved;
}

} // namespace os
