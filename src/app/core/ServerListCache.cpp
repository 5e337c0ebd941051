#include "app/core/ServerListCache.h"

namespace core {

QByteArray encodeServerListCache(const QString& serverList, const KeyRing& keys) {
    return keys.MasterEncryptString(serverList) + "\r\n";
}

QString decodeServerListCache(QByteArrayView fileContent, const KeyRing& keys) {
    QList<QByteArray> lines = fileContent.toByteArray().split('\n');
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast(); // the break after the last line starts no line of its own
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return keys.MasterDecryptString(lines.join(','));
}

} // namespace core
