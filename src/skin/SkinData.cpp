/*
 * Pulls the skin's stream out of a launcher executable. The appended configuration supplies the
 * offset and size, that range is read and deciphered, and the inflated result is returned. The
 * steps depend on each other in that order, and the first to fail returns its message without any
 * partial data.
 */
#include "skin/SkinData.h"

#include "config/AppendedConfig.h"
#include "os/SharedReadFile.h"

#include <zlib.h>

namespace ui {

base::Result<QByteArray> inflateZlib(QByteArrayView compressed, qint64 limit) {
    using R = base::Result<QByteArray>;
    // zlib reads the allocator and input fields during inflateInit, so they must be zeroed first.
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return R::failure(QStringLiteral("zlib cannot start"));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    QByteArray out;
    char buffer[64 * 1024];
    int rc = Z_OK;
    while (rc == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        rc = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, static_cast<qsizetype>(sizeof buffer - stream.avail_out));
        // Checked after each chunk, so the output passes the limit by at most one 64 KiB buffer
        // before it is dropped; exactly limit bytes still pass.
        if (out.size() > limit) {
            inflateEnd(&stream);
            return R::failure(QStringLiteral("the skin inflates to more than %1 bytes").arg(limit));
        }
        if (rc == Z_BUF_ERROR && stream.avail_in == 0)
            break; // truncated input
    }
    inflateEnd(&stream);
    // Only Z_STREAM_END proves that the stream was complete and its checksum matched.
    if (rc != Z_STREAM_END)
        return R::failure(QStringLiteral("the skin's zlib data is damaged or cut short"));
    return out;
}

base::Result<QByteArray> readSkinData(const QString& launcherPath, const config::KeyRing& keys) {
    using R = base::Result<QByteArray>;
    config::AppendedConfig config(launcherPath, keys);
    const auto info = config.ReadExeInfo();
    if (!info)
        return R::failure(info.error());
    if (info->nSkinSize <= 0)
        return R::failure(QStringLiteral("%1 carries no skin").arg(launcherPath));
    os::SharedReadFile file;
    if (!file.open(launcherPath))
        return R::failure(
            QStringLiteral("cannot read %1: %2").arg(launcherPath, file.errorString()));
    const auto stored = file.readAt(info->nSkinOffset, info->nSkinSize);
    if (!stored)
        return R::failure(QStringLiteral("the skin of %1 lies outside the file").arg(launcherPath));
    return inflateZlib(crypto::blowfishDecrypt(*stored, keys.SkinKey()));
}

} // namespace ui
