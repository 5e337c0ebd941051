/*
 * Switches the three standard streams to binary, so bytes pass without newline translation.
 */
#include "os/StandardStreams.h"

#include <cstdio>
#include <fcntl.h>
#include <initializer_list>
#include <io.h>

namespace os {

void useBinaryStandardStreams() {
    for (FILE* stream : {stdin, stdout, stderr})
        _setmode(_fileno(stream), _O_BINARY);
}

} // namespace os
