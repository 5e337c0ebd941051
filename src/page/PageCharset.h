#pragma once

#include <QByteArray>
#include <QString>

// The text of a page or style sheet from its bytes. Labels follow what
// browsers accept: UTF-8, the GBK family (code page 936) and GB18030, Big5,
// Shift_JIS, EUC-KR and the Western code page.
namespace page {

// The charset a Content-Type value names, in lower case; empty when none.
QByteArray charsetOfContentType(QByteArrayView contentType);
// The charset a <meta> within the first 1024 bytes declares; empty when none.
QByteArray charsetOfMeta(QByteArrayView html);
// Whether a label names an encoding we decode.
bool isKnownCharset(QByteArrayView label);

struct DecodedText {
    QString text;
    QByteArray charset; // the label that was used, "utf-8" by default
};

// A page: its byte order mark, else the header's charset, else its <meta>,
// else UTF-8.
DecodedText decodePage(const QByteArray& body, QByteArrayView contentType);
// A style sheet: its byte order mark, else the header's charset, else its
// @charset rule, else the charset of the page that names it.
QString decodeStyleSheet(const QByteArray& body, QByteArrayView contentType,
                         QByteArrayView pageCharset);

} // namespace page
