/*
 * Builds an uncompressed 24-bit BMP in memory. The payload, behind its length and two spare bytes,
 * is laid out as one run of pixel bytes and then sliced into rows. Those are padded, put in file
 * order and written after the 54 bytes of headers.
 */
#include "support/BmpPicture.h"

#include <QList>
#include <QtEndian>
#include <algorithm>

namespace testsupport {

namespace {

void put16(QByteArray& out, quint16 value) {
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}
void put32(QByteArray& out, quint32 value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

} // namespace

QByteArray BmpPicture::build() const {
    const int rowBytes = 3 * width;
    // BMP rows end on a multiple of four bytes: width 5 gives 15 pixel bytes and a stride of 16.
    const int stride = (rowBytes + 3) / 4 * 4;
    QByteArray pixels;
    put32(pixels, quint32(lengthField.value_or(qint32(payload.size()))));
    pixels.append("\xF0\xF0", 2);
    pixels.append(payload);
    // Rounds up to whole rows: 20 payload bytes plus 6 make 26, so two rows of 15.
    const int rows = int((pixels.size() + rowBytes - 1) / rowBytes) + extraRows;
    pixels.append(QByteArray(qsizetype(rows) * rowBytes - pixels.size(), '\xF1'));

    QList<QByteArray> stored;
    for (int row = 0; row < rows; ++row)
        stored.append(pixels.mid(qsizetype(row) * rowBytes, rowBytes) +
                      QByteArray(stride - rowBytes, '\xF2'));
    // BMP stores the bottom row first unless the height is negative.
    if (!topDown)
        std::reverse(stored.begin(), stored.end());

    QByteArray out("BM");
    const quint32 dataOffset = 14 + 40;
    put32(out, dataOffset + quint32(rows * stride));
    put32(out, 0);
    put32(out, dataOffset);
    put32(out, 40);
    put32(out, quint32(width));
    put32(out, quint32(topDown ? -rows : rows));
    put16(out, 1);
    put16(out, 24);
    put32(out, 0);
    put32(out, quint32(rows * stride));
    put32(out, 2835);
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    for (const QByteArray& row : stored)
        out.append(row);
    return out;
}

} // namespace testsupport
