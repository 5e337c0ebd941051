/*
 * Reads the mod information document into ModInfo's fields. The text is tried as plain JSON first,
 * and after a failure once more with the publisher's character substitution undone. On success the
 * top-level members, the raw `updates` value and the first entry of `modData` are copied.
 */
#include "catalogue/ModInfo.h"

#include "catalogue/JsonMembers.h"
#include "os/AnsiCodec.h"
#include "runlog/RunLog.h"

#include <QJsonArray>
#include <QStringDecoder>

namespace catalogue {

using runlog::WriteLog;

QString UnscrambleModText(const QString& text, const QHash<char16_t, QChar>& substitution) {
    // The round trip through the code page repairs a body that was read in
    // that code page instead of UTF-8. A body read as UTF-8 in the first place
    // does not survive it (its bytes are no UTF-8) and is taken as it is.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString result = utf8.decode(os::toAnsi(text));
    if (utf8.hasError())
        result = text;
    // One pass over the code units: characters not in the table stay, and a replaced one is not
    // looked up again, so with a to b and b to c in the table, "a" becomes "b".
    for (QChar& c : result)
        c = substitution.value(c.unicode(), c);
    return result;
}

bool ModInfo::InitModinfo(const QString& Source, QString& GameType,
                          const QHash<char16_t, QChar>& substitution) {
    // Reset before the early returns, so a refused text does not leave an earlier document's
    // updates behind; the other fields keep their old values.
    updates = QJsonValue(QJsonValue::Undefined);
    if (Source.isEmpty())
        return false;
    WriteLog(runlog::logExcerpt(Source));
    auto document = parseDocument(Source);
    if (!document)
        document = parseDocument(UnscrambleModText(Source, substitution));
    if (!document)
        return false;
    const QJsonObject& json = *document;

    resURL = readText(json, QStringLiteral("resURL"));
    resVer = readText(json, QStringLiteral("resVer"));
    refer = readText(json, QStringLiteral("refer"));
    urlsuffix = readInteger(json, QStringLiteral("urlsuffix"));
    currVersion = readInteger(json, QStringLiteral("currVersion"));
    reviewVersion = readInteger(json, QStringLiteral("reviewVersion"));
    updates = json.value(QLatin1String("updates"));
    // Another game type leaves the caller's GameType as it was.
    if (readText(json, QStringLiteral("gameType")) == kUnityGameType)
        GameType = kUnityGameType;
    WriteLog(QStringLiteral("resURL ") + runlog::logExcerpt(resURL));
    WriteLog(QStringLiteral("resVer ") + runlog::logExcerpt(resVer));
    WriteLog(QStringLiteral("refer ") + runlog::logExcerpt(refer));

    const QJsonArray modData = json.value(QLatin1String("modData")).toArray();
    // With `modData` missing or empty, ModeItemAray keeps what it held. Otherwise its nine texts
    // are all overwritten, with empty ones where the first element lacks the member or is not an
    // object.
    if (!modData.isEmpty()) {
        const QJsonObject first = modData.first().toObject();
        const std::pair<const char*, QString ModDate::*> members[] = {
            {"id", &ModDate::id},
            {"name", &ModDate::name},
            {"logo", &ModDate::logo},
            {"srvlist", &ModDate::srvlist},
            {"operid", &ModDate::operid},
            {"winURL", &ModDate::winURL},
            {"noticeURL", &ModDate::noticeURL},
            {"homeURL", &ModDate::homeURL},
            {"helpURL", &ModDate::helpURL},
        };
        for (const auto& [name, member] : members)
            ModeItemAray.*member = readText(first, QString::fromLatin1(name));
        for (const auto& [name, member] : members)
            WriteLog(QStringLiteral("ModeItemAray.%1 %2")
                         .arg(QString::fromLatin1(name), runlog::logExcerpt(ModeItemAray.*member)));
    }
    return true;
}

} // namespace catalogue
