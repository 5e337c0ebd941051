#include "os/AnsiCodec.h"

#include <algorithm>
#include <optional>
#include <windows.h>

namespace os {

namespace {

const wchar_t* wide(const QChar* text) {
    return reinterpret_cast<const wchar_t*>(text);
}

// Some code pages (UTF-8, the ISO-2022 ones) take no conversion flags and no
// default character; they are converted without them.
bool refusesFlags() {
    const DWORD error = GetLastError();
    return error == ERROR_INVALID_FLAGS || error == ERROR_INVALID_PARAMETER;
}

// No best fit: a look-alike must become '?', never a different character
// such as a path separator or a quote.
QByteArray encode(unsigned codePage, const QChar* text, int length, bool& unrepresentable) {
    BOOL usedDefault = FALSE;
    DWORD flags = WC_NO_BEST_FIT_CHARS;
    const char* defaultChar = "?";
    BOOL* usedDefaultOut = &usedDefault;
    int size = WideCharToMultiByte(codePage, flags, wide(text), length, nullptr, 0, defaultChar,
                                   usedDefaultOut);
    if (size == 0 && refusesFlags()) {
        flags = 0;
        defaultChar = nullptr;
        usedDefaultOut = nullptr;
        size =
            WideCharToMultiByte(codePage, flags, wide(text), length, nullptr, 0, nullptr, nullptr);
    }
    QByteArray bytes(size, Qt::Uninitialized);
    if (size > 0)
        size = WideCharToMultiByte(codePage, flags, wide(text), length, bytes.data(), size,
                                   defaultChar, usedDefaultOut);
    unrepresentable = usedDefault || size <= 0;
    bytes.truncate(std::max(size, 0));
    return bytes;
}

// The text of `bytes` when every byte sequence in them is valid in the code page.
std::optional<QString> decodeStrictly(unsigned codePage, const char* bytes, int length) {
    const int size = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, length, nullptr, 0);
    if (size <= 0)
        return std::nullopt;
    QString text(size, Qt::Uninitialized);
    MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, length,
                        reinterpret_cast<wchar_t*>(text.data()), size);
    return text;
}

QString decodeLeniently(unsigned codePage, const char* bytes, int length) {
    const int size = MultiByteToWideChar(codePage, 0, bytes, length, nullptr, 0);
    QString text(std::max(size, 0), Qt::Uninitialized);
    if (size > 0)
        MultiByteToWideChar(codePage, 0, bytes, length, reinterpret_cast<wchar_t*>(text.data()),
                            size);
    return text;
}

} // namespace

bool isAnsiCodePageSupported(unsigned codePage) {
    return IsValidCodePage(codePage);
}

QByteArray toAnsi(const QString& text) {
    if (text.isEmpty())
        return {};
    const unsigned codePage = ansiCodePage();
    bool unrepresentable = false;
    QByteArray whole =
        encode(codePage, text.constData(), static_cast<int>(text.size()), unrepresentable);
    if (!unrepresentable)
        return whole;
    // Character by character, so that a surrogate pair becomes one '?', not two.
    QByteArray bytes;
    bytes.reserve(whole.size());
    for (qsizetype at = 0; at < text.size();) {
        const int units = text.at(at).isHighSurrogate() && at + 1 < text.size() &&
                                  text.at(at + 1).isLowSurrogate()
                              ? 2
                              : 1;
        const QByteArray one = encode(codePage, text.constData() + at, units, unrepresentable);
        bytes += unrepresentable ? QByteArray(1, '?') : one;
        at += units;
    }
    return bytes;
}

QString fromCodePage(unsigned codePage, QByteArrayView bytes) {
    if (bytes.isEmpty())
        return {};
    const int length = static_cast<int>(bytes.size());
    if (std::optional<QString> whole = decodeStrictly(codePage, bytes.data(), length))
        return *whole;
    if (GetLastError() != ERROR_NO_UNICODE_TRANSLATION)
        return decodeLeniently(codePage, bytes.data(), length);
    // Sequence by sequence: the shortest valid one at each position, else one
    // byte becomes '?'.
    CPINFO info{};
    const int longest = GetCPInfo(codePage, &info) ? static_cast<int>(info.MaxCharSize) : 4;
    QString text;
    text.reserve(length);
    for (int at = 0; at < length;) {
        int taken = 0;
        for (int size = 1; size <= longest && at + size <= length && taken == 0; ++size) {
            if (std::optional<QString> one = decodeStrictly(codePage, bytes.data() + at, size)) {
                text += *one;
                taken = size;
            }
        }
        if (taken == 0) {
            text += QLatin1Char('?');
            taken = 1;
        }
        at += taken;
    }
    return text;
}

} // namespace os
