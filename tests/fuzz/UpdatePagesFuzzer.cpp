#include "FuzzInput.h"
#include "update/UpdateToolPages.h"

#include <QString>

// Share and album pages: any text gives links or nothing, never a backslash
// in an album picture's address.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString page = QString::fromUtf8(fuzzBytes(data, size));
    update::BaiduShareLink(page);
    update::NetDisk360ShareIds(page);
    FUZZ_CHECK(!update::NetDisk360DownloadLink(page).contains(u'\\'));
    update::AlbumSignature(page);
    for (const QString& part : update::AlbumPartUrls(page))
        FUZZ_CHECK(!part.contains(u'\\'));
    return 0;
}
