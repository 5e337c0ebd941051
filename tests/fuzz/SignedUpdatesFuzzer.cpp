#include "FuzzInput.h"
#include "catalogue/SignedUpdates.h"

#include <QJsonArray>
#include <QJsonDocument>

// The mod information's "updates" member, as a keyed and a keyless launcher
// read it: any text gives updates or a reason, a keyed launcher never takes a
// document the test key did not sign, and what it takes lists only digests.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QJsonDocument document = QJsonDocument::fromJson(fuzzBytes(data, size).toByteArray());
    const QJsonValue member =
        document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    static const QByteArray key(32, '\x5a');
    const auto keyed = catalogue::readUpdatesMember(member, {key, 0});
    if (keyed) {
        FUZZ_CHECK(keyed->signedForm);
        for (const auto& package : keyed->downloads.packages)
            FUZZ_CHECK(package.sha256.size() == 64 && package.size >= -1);
    } else {
        FUZZ_CHECK(!keyed.error().isEmpty());
    }
    const auto keyless = catalogue::readUpdatesMember(member, {});
    if (keyless)
        FUZZ_CHECK(!keyless->updates.contains(QStringLiteral("Serial")));
    return 0;
}
