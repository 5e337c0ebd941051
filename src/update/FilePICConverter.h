#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QByteArrayView>

namespace update {

// The payload a 24-bit BMP picture carries in its pixels: the top row's
// first four colour bytes hold its length (signed, little-endian), the next
// two are skipped, and the colour bytes from there on, row by row from the
// top, are the payload, row padding excluded. A length below zero gives
// nothing; one beyond the picture gives what the picture holds. Fails for a
// picture that is no uncompressed 24-bit BMP or is cut short.
base::Result<QByteArray> DecodePictureData(QByteArrayView picture);

} // namespace update
