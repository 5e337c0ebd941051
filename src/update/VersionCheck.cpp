/*
 * Reads a version out of a small JSON document and compares dotted versions part by part, as whole
 * numbers. The two functions share no state; the text ReadVersionDocument returns has the form
 * CheckVersionNeedUpate splits at its dots.
 */
#include "update/VersionCheck.h"

#include "runlog/RunLog.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace update {

bool CheckVersionNeedUpate(const QString& Local, const QString& Remote) {
    if (Local.isEmpty())
        return true;
    runlog::WriteLog(QStringLiteral(" CheckVersionNeedUpate ") + Local + QStringLiteral("  ") +
                     Remote);
    const QStringList local = Local.split(QLatin1Char('.'));
    const QStringList remote = Remote.split(QLatin1Char('.'));
    bool need = false;
    // The remote parts set the length: local 1.2 against remote 1.2.1 compares its missing part as
    // 0 with 1 and needs the update, while local 1.2.1 against remote 1.2 does not.
    for (qsizetype i = 0; i < remote.size(); ++i) {
        if (remote[i].isEmpty())
            continue;
        const qint64 remoteValue = remote[i].toLongLong(); // 0 when not a number
        const qint64 localValue = i < local.size() ? local[i].toLongLong() : 0;
        if (localValue < remoteValue)
            need = true;
    }
    return need;
}

base::Result<QString> ReadVersionDocument(const QByteArray& text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (!document.isObject())
        return base::Result<QString>::failure(
            QStringLiteral("the version document is not a JSON object: %1")
                .arg(error.errorString()));
    const QJsonValue version = document.object().value(QStringLiteral("version"));
    // Fifteen digits hide the binary rounding of a double such as 1.1. Trailing zeros are lost:
    // the number 1.10 becomes "1.1", the string "1.10" stays.
    if (version.isDouble())
        return QString::number(version.toDouble(), 'g', 15);
    if (version.isString() && !version.toString().isEmpty())
        return version.toString();
    return base::Result<QString>::failure(
        QStringLiteral("the version document names no \"version\""));
}

} // namespace update
