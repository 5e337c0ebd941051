#include "launch/ParamFile.h"

#include "launch/Xxtea.h"
#include "os/AtomicFile.h"
#include "os/OwnerOnlyFile.h"
#include "runlog/RunLog.h"

#include <QFile>
#include <QJsonArray>
#include <QLocale>
#include <cmath>

namespace launch {

namespace {

constexpr qsizetype kSignatureSize = sizeof kParamFileSignature - 1;

void appendString(QString& out, const QString& text) {
    out += QLatin1Char('"');
    for (QChar c : text) {
        if (c == QLatin1Char('"'))
            out += QLatin1String("\\\"");
        else if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c.unicode() == 0)
            out += QLatin1String("\\u0000");
        else
            out += c;
    }
    out += QLatin1Char('"');
}

void appendValue(QString& out, const QJsonValue& value);

void appendMembers(QString& out, const EnvObject& members) {
    out += QLatin1Char('{');
    for (qsizetype i = 0; i < members.size(); ++i) {
        if (i > 0)
            out += QLatin1Char(',');
        appendString(out, members[i].first);
        out += QLatin1Char(':');
        appendValue(out, members[i].second);
    }
    out += QLatin1Char('}');
}

void appendValue(QString& out, const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String:
        appendString(out, value.toString());
        break;
    case QJsonValue::Double: {
        const double number = value.toDouble();
        if (number == std::trunc(number) && std::abs(number) < 9.007199254740992e15)
            out += QString::number(static_cast<qint64>(number));
        else
            out += QString::number(number, 'g', QLocale::FloatingPointShortest);
        break;
    }
    case QJsonValue::Bool:
        out += value.toBool() ? QLatin1String("true") : QLatin1String("false");
        break;
    case QJsonValue::Array: {
        out += QLatin1Char('[');
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (i > 0)
                out += QLatin1Char(',');
            appendValue(out, array[i]);
        }
        out += QLatin1Char(']');
        break;
    }
    case QJsonValue::Object:
        appendMembers(out, envObjectFrom(value.toObject()));
        break;
    default:
        out += QLatin1String("null");
    }
}

} // namespace

EnvObject envObjectFrom(const QJsonObject& object) {
    EnvObject members;
    for (auto it = object.begin(); it != object.end(); ++it)
        members.append({it.key(), it.value()});
    return members;
}

QString renderEnvJson(const EnvObject& object) {
    QString out;
    appendMembers(out, object);
    return out;
}

bool isSecretEnvMember(const QString& key) {
    return key == QLatin1String("token") || key == QLatin1String("ext_token") ||
           key == QLatin1String("signkey") || key == QLatin1String("sdkAppkey");
}

base::Status WriteParamFile(const QString& path, const EnvObject& object, QByteArrayView key) {
    EnvObject masked = object;
    for (auto& [name, value] : masked)
        if (isSecretEnvMember(name))
            value = runlog::maskedSecret();
    const QByteArray maskedBytes = renderEnvJson(masked).toUtf8();
    const QByteArray bytes = renderEnvJson(object).toUtf8();

    runlog::WriteLog(QStringLiteral("写入文件 ") + path);
    runlog::WriteLog(QStringLiteral("原始内容 ") + QString::fromUtf8(maskedBytes));
    runlog::WriteLog(QStringLiteral("UTF8Encode(%1)  %2")
                         .arg(bytes.size())
                         .arg(QString::fromLatin1(maskedBytes.toHex(' '))));
    const QByteArray cipher = XxteaEncrypt(bytes, key);
    runlog::WriteLog(QStringLiteral("Encrypt(%1)").arg(cipher.size() - 1));

    // The session token is inside, under a key every copy of the build shares.
    if (!os::restrictToOwner(path))
        return base::Status::failure(QStringLiteral("cannot make %1 the player's alone").arg(path));
    os::AtomicFile file(path);
    file.append(QByteArrayView(kParamFileSignature, kSignatureSize));
    file.append(cipher);
    return file.commit();
}

base::Result<QString> ReadParamFile(const QString& path, QByteArrayView key) {
    using R = base::Result<QString>;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return R::failure(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    const QByteArray content = file.readAll();
    if (!content.startsWith(QByteArrayView(kParamFileSignature, kSignatureSize)))
        return R::failure(
            QStringLiteral("%1 does not start with the parameter file signature").arg(path));
    const auto plain = XxteaDecrypt(QByteArrayView(content).sliced(kSignatureSize), key);
    if (!plain)
        return R::failure(
            QStringLiteral("%1 does not decipher with the parameter file key").arg(path));
    return QString::fromUtf8(*plain);
}

} // namespace launch
