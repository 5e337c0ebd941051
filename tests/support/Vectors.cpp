/*
 * Loads the shared test vectors and hands out single lists and decoded members.
 */
#include "support/Vectors.h"

#include <QFile>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace testsupport {

QJsonArray vectors(const char* name) {
    // Parsed once, on the first call, and kept for the whole process. A file that cannot be opened
    // leaves the object empty, so later lookups fail their own expectation too.
    static const QJsonObject all = [] {
        QFile file(QStringLiteral(LAUNCHER_VECTORS_DIR "/codecs.json"));
        if (!file.open(QIODevice::ReadOnly))
            ADD_FAILURE() << "cannot open " << LAUNCHER_VECTORS_DIR "/codecs.json";
        return QJsonDocument::fromJson(file.readAll()).object();
    }();
    const QJsonArray list = all.value(QLatin1String(name)).toArray();
    EXPECT_FALSE(list.isEmpty()) << "no vectors named " << name;
    return list;
}

QByteArray hexBytes(const QJsonObject& vector, const char* member) {
    return QByteArray::fromHex(vector.value(QLatin1String(member)).toString().toLatin1());
}

} // namespace testsupport
