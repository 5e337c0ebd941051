#include "FuzzInput.h"
#include "ui/SkinLimits.h"
#include "ui/SkinValues.h"

#include <QColor>
#include <QImage>

// A skin's picture value: its class name and length, then the image decoded
// by whichever reader its bytes wake; nothing past the size limit gets through.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QImage image = ui::pictureImage(fuzzBytes(data, size).toByteArray());
    if (image.isNull())
        return 0;
    FUZZ_CHECK(image.width() <= ui::limits::kMaxExtent && image.height() <= ui::limits::kMaxExtent);
    FUZZ_CHECK(ui::keyedOut(image, QColor(Qt::magenta)).size() == image.size());
    return 0;
}
