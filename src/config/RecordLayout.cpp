#include "config/RecordLayout.h"

namespace config {

QString readShortString(QByteArrayView record, qsizetype offset, int capacity) {
    // A length byte above the capacity is never written; clamp rather than over-read.
    const int length = std::min<int>(static_cast<unsigned char>(record[offset]), capacity);
    return os::fromAnsi(record.sliced(offset + 1, length));
}

void writeShortString(QByteArray& record, qsizetype offset, int capacity, const QString& text) {
    const QByteArray ansi = os::toAnsi(text).left(capacity);
    record[offset] = static_cast<char>(ansi.size());
    std::memset(record.data() + offset + 1, 0, static_cast<size_t>(capacity));
    std::memcpy(record.data() + offset + 1, ansi.constData(), static_cast<size_t>(ansi.size()));
}

} // namespace config
