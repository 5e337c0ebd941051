/*
 * Builds the platform's swap script, writes it to disk and starts it, returning a failure at the
 * first step that goes wrong. The preprocessor picks the suffix and one of two scriptBytes
 * functions, so WriteSwapScript handles only finished bytes. Encoding comes before any change on
 * disk: a script that cannot be built leaves no new folder or file behind. The folders and the
 * script file have to be in place before the start, since the script then runs on its own.
 */
#include "update/WriteSwapScript.h"

#include "os/AnsiCodec.h"
#include "os/AtomicFile.h"
#include "os/ScriptStart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace update {

namespace {

#ifdef Q_OS_WIN
const QString kScriptSuffix = QStringLiteral(".bat");

base::Result<QByteArray> scriptBytes(const SwapScriptInputs& inputs,
                                     const SwapScriptContext& context) {
    const auto text = windowsSwapScript(inputs, context);
    if (!text)
        return base::Result<QByteArray>::failure(text.error());
    // The command processor reads the code page; a name it cannot hold would
    // turn into another name.
    QByteArray bytes = os::toAnsi(*text);
    if (os::fromAnsi(bytes) != *text)
        return base::Result<QByteArray>::failure(QStringLiteral("文件名超出系统代码页"));
    return bytes;
}
#else
const QString kScriptSuffix = QStringLiteral(".sh");

base::Result<QByteArray> scriptBytes(const SwapScriptInputs& inputs,
                                     const SwapScriptContext& context) {
    const auto text = posixSwapScript(inputs, context);
    if (!text)
        return base::Result<QByteArray>::failure(text.error());
    // Encoded as Qt encodes file names on this platform, so the paths in the script name the same
    // files Qt does.
    return QFile::encodeName(*text);
}
#endif

} // namespace

base::Result<QString> WriteSwapScript(const SwapScriptInputs& inputs,
                                      const SwapScriptContext& context,
                                      const QString& workingFolder) {
    const auto bytes = scriptBytes(inputs, context);
    if (!bytes)
        return base::Result<QString>::failure(bytes.error());
    // A move into a folder that is not there would never succeed, and a
    // batch script cannot append to a log in one.
    QStringList files = inputs.destinations;
    if (!context.giveUpLog.isEmpty())
        files << context.giveUpLog;
    // For /a/b/c.dat this makes /a/b; a folder that already exists counts as success. A relative
    // path is resolved against this process's current folder, not against workingFolder.
    for (const QString& file : std::as_const(files))
        if (const QString folder = QFileInfo(file).absolutePath(); !QDir().mkpath(folder))
            return base::Result<QString>::failure(QStringLiteral("无法建立目录 ") + folder);
    // tempFolder is joined without a separator, so it has to end with one.
    const QString path =
        context.tempFolder + QUuid::createUuid().toString(QUuid::Id128).toUpper() + kScriptSuffix;
    if (const base::Status written = os::AtomicFile::write(path, *bytes); !written)
        return base::Result<QString>::failure(written.error());
    if (const int error = os::startScript(path, workingFolder); error != 0)
        return base::Result<QString>::failure(
            QStringLiteral("无法启动 %1: 错误 %2").arg(path).arg(error));
    return path;
}

} // namespace update
