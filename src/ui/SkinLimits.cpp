#include "ui/SkinLimits.h"

#include "runlog/RunLog.h"
#include "ui/Diagnostics.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <algorithm>

namespace ui::limits {

namespace {

int clamped(qint64 value, qint64 low, qint64 high, const char* what) {
    const qint64 bounded = std::clamp(value, low, high);
    if (bounded != value)
        runlog::WriteLog(QStringLiteral("皮肤数值超出范围 %1=%2, 取 %3")
                             .arg(QLatin1String(what))
                             .arg(value)
                             .arg(bounded));
    return static_cast<int>(bounded);
}

bool fits(QSize size) {
    return size.width() <= kMaxExtent && size.height() <= kMaxExtent;
}

} // namespace

int extent(qint64 value, const char* what) {
    return clamped(value, 0, kMaxExtent, what);
}

int position(qint64 value, const char* what) {
    return clamped(value, -kMaxPosition, kMaxPosition, what);
}

QImage decodePicture(const QByteArray& bytes) {
    return decodePicture(bytes, [](QSize size) {
        runlog::WriteLog(
            QStringLiteral("皮肤图片过大 %1x%2, 不显示").arg(size.width()).arg(size.height()));
    });
}

QImage decodePicture(const QByteArray& bytes, const std::function<void(QSize)>& tooLarge) {
    if (bytes.isEmpty())
        return {};
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size a reader announces is not always the size it decodes (a GIF's
    // screen can be larger than its frame), so the picture is checked after
    // decoding too; the allocation limit bounds the memory in between.
    reader.setAllocationLimit(kMaxExtent / 1024 * kMaxExtent / 1024 * 4);
    if (!fits(reader.size())) {
        tooLarge(reader.size());
        return {};
    }
    const QImage image = reader.read();
    if (image.isNull())
        qCDebug(lcUi) << "picture not decoded:" << reader.errorString();
    if (!fits(image.size())) {
        tooLarge(image.size());
        return {};
    }
    return image;
}

} // namespace ui::limits
