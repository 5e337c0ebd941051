#include "FuzzInput.h"
#include "skin/ComponentText.h"

// The stream reader and the text writer: what reads completely writes back the
// same bytes, and its text compiles to those bytes again unless it is refused.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView input = fuzzBytes(data, size);
    const ui::StreamReadResult read = ui::readComponentStream(input);
    if (!read.complete)
        return 0;
    const QByteArray stream = input.first(input.size() - read.trailingBytes).toByteArray();
    FUZZ_CHECK(ui::writeComponentStream(read.root) == stream);
    const auto text = ui::componentToText(read.root);
    if (!text)
        return 0;
    const auto compiled = ui::componentFromText(QString::fromUtf8(text->toUtf8()), QString());
    FUZZ_CHECK(compiled.ok());
    FUZZ_CHECK(ui::writeComponentStream(*compiled) == stream);
    return 0;
}
