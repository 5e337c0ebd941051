/*
 * Parses a subcommand's words into Arguments and provides the file, JSON and console helpers that
 * the handlers share. Failures are thrown as ToolError, with Usage for a wrong command line and
 * Input for the rest, so helpers such as readFile() return only on success. Results go to standard
 * output and errors to standard error, both as UTF-8 whatever the locale.
 */
#include "ToolSupport.h"

#include <QCommandLineParser>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <cstdio>

void failUsage(const QString& message) {
    throw ToolError{ToolError::Usage, message};
}
void failInput(const QString& message) {
    throw ToolError{ToolError::Input, message};
}

namespace {

// The placeholder decides: "DEST SRC" holds a space and takes several words, while "DIR" and a
// switch's empty placeholder do not.
bool takesSeveralWords(const Option& option) {
    return QByteArrayView(option.valueName).contains(' ');
}

} // namespace

// Works in three steps: options with several words are cut out of the list, the parser handles
// what is left, and its findings are stored under the dashed names that has(), flag() and value()
// are asked for.
Arguments::Arguments(const QStringList& given, const QList<Option>& options) {
    // QCommandLineParser takes one value an option; those with more are taken out first.
    QStringList words = given;
    for (const Option& option : options) {
        if (!takesSeveralWords(option))
            continue;
        const QString name = QString::fromLatin1(option.name);
        // One word more than there are spaces, so "DEST SRC" gives 2.
        const qsizetype count = QByteArrayView(option.valueName).count(' ') + 1;
        // The index stays put after a removal because the following words move up into its place.
        // The search ends at "--", after which words are positional. Only the bare name matches
        // here; "--pair=X" stays in the list and is then refused as unknown.
        for (qsizetype i = 0; i < words.size() && words[i] != QLatin1String("--");) {
            if (words[i] != name) {
                ++i;
                continue;
            }
            // With two values and the name at index 0, at least three words are needed. The values
            // are taken as they stand, even when they begin with dashes.
            if (i + count >= words.size())
                failUsage(
                    QStringLiteral("%1 needs %2").arg(name, QString::fromLatin1(option.valueName)));
            m_words[name] += words.mid(i + 1, count);
            words.remove(i, count + 1);
        }
    }
    QCommandLineParser parser;
    // "-h" and "-help" are words, not bundles of one-letter switches.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const Option& option : options) {
        if (takesSeveralWords(option))
            continue;
        // QCommandLineOption wants names without dashes, so "--output" is registered as "output".
        QCommandLineOption described(QString::fromLatin1(option.name).mid(2));
        if (*option.valueName)
            described.setValueName(QString::fromLatin1(option.valueName));
        parser.addOption(described);
    }
    // The parser skips the first word as the program's name, so one has to be put in front.
    const bool parsed = parser.parse(QStringList{QStringLiteral("launcher-tool")} + words);
    // parse() also returns false for an unknown option; asking for it first gives the message that
    // names the option.
    if (!parser.unknownOptionNames().isEmpty())
        failUsage(
            QStringLiteral("unknown option --%1").arg(parser.unknownOptionNames().constFirst()));
    if (!parsed)
        failUsage(parser.errorText());
    positional = parser.positionalArguments();
    for (const Option& option : options) {
        if (takesSeveralWords(option))
            continue;
        const QString name = QString::fromLatin1(option.name);
        const QStringList values = parser.values(name.mid(2));
        if (!*option.valueName) {
            if (parser.isSet(name.mid(2)))
                m_flags.insert(name);
            continue;
        }
        // A second value is refused rather than silently overriding the first. A repeated switch
        // does no harm and is accepted above.
        if (values.size() > 1)
            failUsage(QStringLiteral("%1 is given twice").arg(name));
        if (!values.isEmpty())
            m_options.insert(name, values.constFirst());
    }
}

QString Arguments::required(const QString& option) const {
    if (!has(option))
        failUsage(QStringLiteral("%1 is required").arg(option));
    return value(option);
}

// The fallback is not checked against the range, so a caller can choose one outside it to mean
// "not given". Text such as "1.5" or a number too large for 64 bits clears `ok` and ends as a
// usage error.
qint64 Arguments::integer(const QString& option, qint64 min, qint64 max, qint64 fallback) const {
    if (!has(option))
        return fallback;
    bool ok = false;
    const qint64 number = value(option).toLongLong(&ok);
    if (!ok || number < min || number > max)
        failUsage(
            QStringLiteral("%1 takes a whole number from %2 to %3").arg(option).arg(min).arg(max));
    return number;
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        failInput(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    return file.readAll();
}

// QSaveFile puts the new content in place only at commit(), so a failed write leaves an earlier
// file untouched.
void writeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        failInput(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
}

QJsonObject readJsonObject(const QString& path) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(readFile(path), &error);
    if (error.error != QJsonParseError::NoError)
        failInput(QStringLiteral("%1 is not valid JSON: %2 at byte %3")
                      .arg(path, error.errorString())
                      .arg(error.offset));
    // Valid JSON may still be an array, such as [1], which gets past the parse check.
    if (!document.isObject())
        failInput(QStringLiteral("%1 does not hold a JSON object").arg(path));
    return document.object();
}

// Reads until the input ends, not just to the first line break. Only one break is cut: "abc\r\n"
// gives "abc", and "abc\n\n" gives "abc\n".
QString readStandardInputLine() {
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        failInput(QStringLiteral("cannot read standard input"));
    QByteArray bytes = in.readAll();
    if (bytes.endsWith('\n'))
        bytes.chop(bytes.endsWith("\r\n") ? 2 : 1);
    return QString::fromUtf8(bytes);
}

void printText(const QString& text) {
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
}

void printJson(const QJsonObject& object) {
    printText(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented)).trimmed());
}

// Goes through UTF-16 units in an order that matters: a complete surrogate pair is copied whole
// first, so that only a lone half reaches the surrogate test further down.
QString escapedLine(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
        } else if (u == u'\n') {
            out += QStringLiteral("\\n");
        } else if (u == u'\r') {
            out += QStringLiteral("\\r");
        } else if (u == u'\t') {
            out += QStringLiteral("\\t");
        } else if (u < 0x20 || (u >= 0x7f && u < 0xa0)) {
            // Covers the remaining C0 controls, DEL and the C1 controls in two hex digits: an
            // escape character becomes \x1b.
            out += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        } else if (c.isSurrogate() || u == 0x2028 || u == 0x2029) {
            // U+2028 and U+2029 are line and paragraph separators and would break the single line
            // as "\n" does.
            out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    return out;
}

void printError(const QString& text) {
    const QByteArray bytes = escapedLine(text).toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
}
