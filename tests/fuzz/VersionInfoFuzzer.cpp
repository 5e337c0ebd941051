#include "FuzzInput.h"
#include "os/VersionInfo.h"

// PE version resources and ELF version notes from a file's bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const os::FileVersionInfo info =
        os::fileVersionInfoFromBytes(fuzzBytes(data, size).toByteArray());
    FUZZ_CHECK(info.FileDescription.size() <= qsizetype(size));
    return 0;
}
