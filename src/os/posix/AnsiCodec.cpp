/*
 * Converts between UTF-16 text and 8-bit code pages with iconv. The public functions translate the
 * code page number to an iconv name, open a Converter for one direction and let run() do the work,
 * each passing a callback that decides how unconvertible input is replaced. Bad input or an
 * unsupported code page gives question marks, not an error.
 */
#include "os/AnsiCodec.h"

#include <cerrno>
#include <iconv.h>

namespace os {

namespace {

QByteArray iconvName(unsigned codePage) {
    switch (codePage) {
    case 65001:
        return QByteArrayLiteral("UTF-8");
    case 20127:
        return QByteArrayLiteral("ASCII");
    case 28591:
        return QByteArrayLiteral("ISO-8859-1");
    case kGb18030CodePage:
        return QByteArrayLiteral("GB18030");
    default:
        // Other pages go by number, so 1252 becomes "CP1252"; whether iconv knows the name shows
        // only on opening.
        return "CP" + QByteArray::number(codePage);
    }
}

class Converter {
public:
    Converter(const QByteArray& to, const QByteArray& from)
        : m_cd(iconv_open(to.constData(), from.constData())) {}
    ~Converter() {
        if (isValid())
            iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // iconv_open() reports failure as -1 cast to a handle, not as null.
    bool isValid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts `input`; `onInvalid` says how many input bytes to skip at an
    // unconvertible position and what to write in their place.
    template <typename OnInvalid> QByteArray run(QByteArrayView input, OnInvalid onInvalid) {
        QByteArray out;
        out.reserve(input.size() * 2 + 8);
        char* in = const_cast<char*>(input.data());
        size_t inLeft = static_cast<size_t>(input.size());
        char buffer[1024];
        while (inLeft > 0) {
            char* outPtr = buffer;
            size_t outLeft = sizeof buffer;
            const size_t rc = iconv(m_cd, &in, &inLeft, &outPtr, &outLeft);
            out.append(buffer, static_cast<qsizetype>(outPtr - buffer));
            // E2BIG only means the buffer is full: iconv has moved `in` and `inLeft` on, so the
            // next round continues with an empty buffer.
            if (rc != static_cast<size_t>(-1) || errno == E2BIG)
                continue;
            // Capped because a sequence cut off at the end may leave fewer bytes than the callback
            // wants to skip.
            const size_t skip = std::min(inLeft, onInvalid(in, inLeft, out));
            in += skip;
            inLeft -= skip;
            // Returns the converter to its initial state, so the bad sequence does not affect what
            // follows.
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        }
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        // Without input, this writes any closing sequence that a stateful encoding needs.
        iconv(m_cd, nullptr, nullptr, &outPtr, &outLeft);
        out.append(buffer, static_cast<qsizetype>(outPtr - buffer));
        return out;
    }

private:
    iconv_t m_cd;
};

bool isHighSurrogateAt(const char* p, size_t left) {
    if (left < 4)
        return false;
    const auto unit = static_cast<char16_t>(static_cast<unsigned char>(p[0]) |
                                            (static_cast<unsigned char>(p[1]) << 8));
    return QChar::isHighSurrogate(unit);
}

} // namespace

bool isAnsiCodePageSupported(unsigned codePage) {
    return Converter(iconvName(codePage), QByteArrayLiteral("UTF-16LE")).isValid();
}

QByteArray toAnsi(const QString& text) {
    if (text.isEmpty())
        return {};
    Converter converter(iconvName(ansiCodePage()), QByteArrayLiteral("UTF-16LE"));
    // One '?' for each UTF-16 unit, so the length still reflects the text.
    if (!converter.isValid())
        return QByteArray(text.size(), '?');
    const QByteArrayView utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return converter.run(utf16, [](const char* at, size_t left, QByteArray& out) -> size_t {
        out.append('?');
        // A surrogate pair is one character in 4 bytes and gives a single '?'; other units take 2
        // bytes.
        return isHighSurrogateAt(at, left) ? 4 : 2;
    });
}

QString fromCodePage(unsigned codePage, QByteArrayView bytes) {
    if (bytes.isEmpty())
        return {};
    Converter converter(QByteArrayLiteral("UTF-16LE"), iconvName(codePage));
    if (!converter.isValid())
        return QString(bytes.size(), QLatin1Char('?'));
    const QByteArray utf16 = converter.run(bytes, [](const char*, size_t, QByteArray& out) {
        // A '?' in UTF-16LE; the explicit length keeps the zero byte, without which all later
        // units would shift.
        out.append("?\0", 2);
        return size_t{1};
    });
    return QString(reinterpret_cast<const QChar*>(utf16.constData()), utf16.size() / 2);
}

} // namespace os
