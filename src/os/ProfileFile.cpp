/*
 * Reads and edits text files of sections and "key=value" lines. Each read or write loads the file
 * anew, so no content is kept between calls, and locate() finds the place for both. A write
 * changes single entries in the list of lines, keeps the others in their order and saves the whole
 * through AtomicFile, so a failed save leaves the old file.
 */
#include "os/ProfileFile.h"

#include "os/AnsiCodec.h"
#include "os/AtomicFile.h"

#include <QFile>
#include <QStringList>

namespace os {

namespace {

// No lines for a missing file; a failure for one that cannot be read, which a
// rewrite would otherwise empty.
base::Result<QStringList> readLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (!file.exists())
            return QStringList();
        return base::Result<QStringList>::failure(
            QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    }
    QStringList lines = fromAnsi(file.readAll()).split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    // Text ending in a line break splits into one empty last piece; kept, it would add a blank
    // line at every rewrite.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

// The section name of a "[name]" line, or a null text for other lines.
QString sectionOf(const QString& line) {
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(QLatin1Char('[')))
        return {};
    // Text after the first closing bracket is ignored: "[ Main ] x" gives "Main".
    const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    return close < 0 ? QString() : trimmed.mid(1, close - 1).trimmed();
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The index of the key's line within the section, with the section's bounds.
struct Location {
    qsizetype sectionLine = -1; // the "[section]" line
    qsizetype sectionEnd = -1;  // one past the section's last line
    qsizetype keyLine = -1;
};

// Section and key names match without case, and the first match wins. For section A and a missing
// key in the lines "[A]", "x=1", "", "[B]", the result is sectionLine 0, sectionEnd 3 and keyLine
// -1, so a new entry goes in at 3, just before "[B]".
Location locate(const QStringList& lines, const QString& section, const QString& key) {
    Location at;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString name = sectionOf(lines[i]);
        if (!name.isNull()) {
            if (at.sectionLine >= 0)
                break; // the first matching section is the one used
            if (sameName(name, section))
                at.sectionLine = i;
            continue;
        }
        if (at.sectionLine < 0)
            continue;
        at.sectionEnd = i + 1;
        const qsizetype equals = lines[i].indexOf(QLatin1Char('='));
        if (at.keyLine < 0 && equals > 0 && sameName(lines[i].left(equals).trimmed(), key))
            at.keyLine = i;
    }
    // A section without lines ends right after its own heading.
    if (at.sectionLine >= 0 && at.sectionEnd < 0)
        at.sectionEnd = at.sectionLine + 1;
    return at;
}

} // namespace

bool ProfileFile::exists() const {
    return QFile::exists(m_path);
}

QString ProfileFile::readString(const QString& section, const QString& key,
                                const QString& fallback) const {
    const auto lines = readLines(m_path);
    if (!lines)
        return fallback;
    const Location at = locate(*lines, section, key);
    if (at.keyLine < 0)
        return fallback;
    const QString& line = lines->at(at.keyLine);
    // Only the first equals sign separates: "a=b=c" gives "b=c".
    QString value = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    // Matching double or single quotes around a value are dropped, as the
    // Windows profile functions do.
    if (value.size() >= 2 &&
        (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
        value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value;
}

// The leading number counts and the rest is dropped: "12px" gives 12. Without a digit at the start
// or after the sign, or beyond the range of int, the fallback is returned.
int ProfileFile::readInteger(const QString& section, const QString& key, int fallback) const {
    const QString value = readString(section, key);
    qsizetype end = 0;
    if (end < value.size() && (value[end] == QLatin1Char('-') || value[end] == QLatin1Char('+')))
        ++end;
    const qsizetype digitsStart = end;
    // isDigit() also accepts digits of other scripts, so the second test keeps to ASCII.
    while (end < value.size() && value[end].isDigit() && value[end].unicode() < 0x80)
        ++end;
    bool ok = false;
    const int number = value.left(end).toInt(&ok);
    return end > digitsStart && ok ? number : fallback;
}

bool ProfileFile::writeString(const QString& section, const QString& key, const QString& value) {
    return writeStrings(section, {{key, value}}).ok();
}

base::Status ProfileFile::writeStrings(const QString& section,
                                       const QList<std::pair<QString, QString>>& entries) {
    auto read = readLines(m_path);
    if (!read)
        return base::Status::failure(read.error());
    QStringList& lines = read.value();
    for (const auto& [key, value] : entries) {
        // Looked up again for each entry, because the one before may have inserted lines or added
        // the section itself.
        const Location at = locate(lines, section, key);
        const QString entry = key + QLatin1Char('=') + value;
        if (at.keyLine >= 0) {
            // The whole line is replaced, so the key takes the caller's spelling and old spacing
            // or quotes go.
            lines[at.keyLine] = entry;
        } else if (at.sectionLine >= 0) {
            lines.insert(at.sectionEnd, entry);
        } else {
            lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
            lines.append(entry);
        }
    }
    // One save covers all entries, so they reach the file together or not at all. Every line now
    // ends in CR LF, whichever ending it was read with.
    return AtomicFile::write(m_path,
                             toAnsi(lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n")));
}

} // namespace os
