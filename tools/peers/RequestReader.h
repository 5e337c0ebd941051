#pragma once

#include "peers/ReceivedRequest.h"

#include <QByteArray>
#include <optional>

namespace peers {

// Reads HTTP/1.x requests, one after another, out of the bytes a connection
// delivers. Bodies come by Content-Length; a head or body beyond the limits,
// a chunked body or a malformed head stops the reading for good.
class RequestReader {
public:
    static constexpr qsizetype kMaxHeadBytes = 64 * 1024;
    static constexpr qsizetype kMaxBodyBytes = 16 * 1024 * 1024;

    void append(const QByteArray& bytes);
    // The next complete request; nothing while bytes are missing or once refused.
    std::optional<ReceivedRequest> next();
    // The status that tells the client why reading stopped; 0 while reading.
    int refusal() const { return m_refusal; }

private:
    std::optional<ReceivedRequest> refuse(int status);

    QByteArray m_buffer;
    int m_refusal = 0;
};

} // namespace peers
