#include "FuzzInput.h"
#include "skin/ComponentText.h"

// The text parser: what compiles reads back completely, and its text form
// compiles to the same stream again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // No folder: {file '...'} and {picture '...'} cannot reach the disk.
    const auto root = ui::componentFromText(QString::fromUtf8(fuzzBytes(data, size)), QString());
    if (!root)
        return 0;
    const QByteArray stream = ui::writeComponentStream(*root);
    const ui::StreamReadResult read = ui::readComponentStream(stream);
    FUZZ_CHECK(read.complete && read.trailingBytes == 0);
    const auto text = ui::componentToText(read.root);
    if (!text)
        return 0;
    const auto again = ui::componentFromText(QString::fromUtf8(text->toUtf8()), QString());
    FUZZ_CHECK(again.ok());
    FUZZ_CHECK(ui::writeComponentStream(*again) == stream);
    return 0;
}
