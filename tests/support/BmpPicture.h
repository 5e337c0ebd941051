#pragma once

#include <QByteArray>
#include <optional>

namespace testsupport {

// A 24-bit BMP picture of the given width whose pixels carry `payload` the
// way album pictures do: the top row starts with the length (or
// `lengthField` when given) and two spare bytes. Unused pixels and row
// padding are filled with bytes that never occur in the tests' payloads.
struct BmpPicture {
    BmpPicture(QByteArray payload_, int width_ = 5, bool topDown_ = false,
               std::optional<qint32> lengthField_ = {}, int extraRows_ = 0)
        : payload(std::move(payload_)), width(width_), topDown(topDown_), lengthField(lengthField_),
          extraRows(extraRows_) {}

    QByteArray payload;
    int width;
    bool topDown;
    std::optional<qint32> lengthField;
    int extraRows;

    QByteArray build() const;
};

} // namespace testsupport
