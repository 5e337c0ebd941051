#include "localsettings/ServerListCache.h"

namespace localsettings {

QByteArray encodeServerListCache(const QString& serverList, const config::KeyRing& keys) {
    return keys.MasterEncryptString(serverList) + "\r\n";
}

QString decodeServerListCache(QByteArrayView fileContent, const config::KeyRing& keys) {
    QList<QByteArray> lines = fileContent.toByteArray().split('\n');
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast(); // the break after the last line starts no line of its own
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return keys.MasterDecryptString(lines.join(','));
}

} // namespace localsettings
