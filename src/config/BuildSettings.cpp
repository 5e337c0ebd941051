/*
 * Turns the settings embedded in the program into one BuildSettings value and refuses to run on
 * bad ones. parse first collects the INI lines into a map, then walks the table from entries(),
 * whose setters check each value and store it; whatever stays in the map is unknown and fails the
 * parse. parseModSubstitution reads the separate table of code units. compiledIn runs both on the
 * embedded arrays once, joins the results and ends the program if either fails. Setters report a
 * problem as text, and parse puts the setting's name in front of it.
 */
#include "config/BuildSettings.h"

#include "os/AnsiCodec.h"

#include <QHash>
#include <QList>
#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <functional>

// Both texts are linked in as plain byte arrays. Their lengths come from the size variables, so
// nothing here depends on a terminating zero.
extern const unsigned char launcher_settings_ini[];
extern const std::size_t launcher_settings_ini_size;
extern const unsigned char mod_substitution_tsv[];
extern const std::size_t mod_substitution_tsv_size;

namespace config {

namespace {

// Returns an empty text when the value is accepted, else what is wrong with it.
using Setter = std::function<QString(BuildSettings&, const QString&)>;

// One required setting. Section and key are joined as "section/key", the form under which parse
// files the values it reads.
struct Entry {
    QString section;
    QString key;
    Setter set;
};

// parse trims values, so one made only of blanks arrives here empty and is refused. KeyRing relies
// on this when it derives its keys.
QString requireText(QString& field, const QString& value) {
    if (value.isEmpty())
        return QStringLiteral("must not be empty");
    field = value;
    return {};
}

// The range leaves out the blank (0x20) and DEL (0x7f). An empty text passes, so callers test the
// length themselves.
bool isPrintableAscii(const QString& value) {
    for (QChar c : value)
        if (c.unicode() < 0x21 || c.unicode() > 0x7e)
            return false;
    return true;
}

// A maxLength of -1 means no limit.
QString requireAscii(QByteArray& field, const QString& value, qsizetype maxLength = -1) {
    if (value.isEmpty() || !isPrintableAscii(value))
        return QStringLiteral("must be printable ASCII without blanks");
    if (maxLength > 0 && value.size() > maxLength)
        return QStringLiteral("must be at most %1 characters").arg(maxLength);
    // Only ASCII is left at this point, so toLatin1 loses nothing and gives one byte per
    // character: a limit of 16 characters is also one of 16 bytes.
    field = value.toLatin1();
    return {};
}

QString requireAlphabet(QByteArray& field, const QString& value) {
    if (value.size() != 64 || !isPrintableAscii(value) || value.contains(QLatin1Char('=')))
        return QStringLiteral("must be 64 printable ASCII characters without '='");
    // Searches only the rest of the text, so a pair is found at its first member: with 'A' at 0
    // and 5, i = 0 finds it. At i = 63 the search starts at the end and finds nothing.
    for (qsizetype i = 0; i < value.size(); ++i)
        if (value.indexOf(value[i], i + 1) >= 0)
            return QStringLiteral("repeats the character '%1'").arg(value[i]);
    field = value.toLatin1();
    return {};
}

QString requireUrl(QString& field, const QString& value) {
    const QUrl url(value, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QStringLiteral("must be an http or https address");
    field = value;
    return {};
}

QString requireBool(bool& field, const QString& value) {
    // Letter case does not matter. On other text the field keeps the value it had.
    const QString v = value.toLower();
    if (v == QLatin1String("true") || v == QLatin1String("1"))
        field = true;
    else if (v == QLatin1String("false") || v == QLatin1String("0"))
        field = false;
    else
        return QStringLiteral("must be true or false");
    return {};
}

QString requireCodePage(unsigned& field, const QString& value) {
    bool ok = false;
    const unsigned codePage = value.toUInt(&ok);
    // The system is asked only when the text is a decimal number; "-1" already leaves ok false.
    if (!ok || !os::isAnsiCodePageSupported(codePage))
        return QStringLiteral("is not a code page this system can convert");
    field = codePage;
    return {};
}

// The table drives parse: a row makes its setting both known and compulsory, so a new row needs a
// matching line in the embedded INI text, or compiledIn ends the program. Row order decides which
// problem is reported first. ModSubstitution has no row because it comes from its own text.
const QList<Entry>& entries() {
    using S = BuildSettings;
    static const QList<Entry> table = {
        {QStringLiteral("Keys"), QStringLiteral("ConfigOuterKey"),
         [](S& s, const QString& v) { return requireText(s.ConfigOuterKey, v); }},
        {QStringLiteral("Keys"), QStringLiteral("ConfigInnerKey"),
         [](S& s, const QString& v) { return requireText(s.ConfigInnerKey, v); }},
        {QStringLiteral("Keys"), QStringLiteral("SkinKey"),
         [](S& s, const QString& v) { return requireText(s.SkinKey, v); }},
        {QStringLiteral("Keys"), QStringLiteral("LaunchKey"),
         [](S& s, const QString& v) { return requireText(s.LaunchKey, v); }},
        {QStringLiteral("Keys"), QStringLiteral("MasterKey"),
         [](S& s, const QString& v) { return requireText(s.MasterKey, v); }},
        {QStringLiteral("Keys"), QStringLiteral("ParamFileKey"),
         [](S& s, const QString& v) { return requireAscii(s.ParamFileKey, v, 16); }},
        {QStringLiteral("Keys"), QStringLiteral("CatalogueSignKey"),
         [](S& s, const QString& v) { return requireText(s.CatalogueSignKey, v); }},
        {QStringLiteral("Keys"), QStringLiteral("PlatformSignKey"),
         [](S& s, const QString& v) { return requireText(s.PlatformSignKey, v); }},
        {QStringLiteral("Gate"), QStringLiteral("GateAlphabet"),
         [](S& s, const QString& v) { return requireAlphabet(s.GateAlphabet, v); }},
        {QStringLiteral("Gate"), QStringLiteral("GateDefaultPassword"),
         [](S& s, const QString& v) { return requireAscii(s.GateDefaultPassword, v); }},
        {QStringLiteral("Gate"), QStringLiteral("HandshakeKey1Text"),
         [](S& s, const QString& v) { return requireAscii(s.HandshakeKey1Text, v); }},
        {QStringLiteral("Gate"), QStringLiteral("HandshakeKey2Text"),
         [](S& s, const QString& v) { return requireAscii(s.HandshakeKey2Text, v); }},
        {QStringLiteral("Endpoints"), QStringLiteral("PlatformBaseUrl"),
         [](S& s, const QString& v) { return requireUrl(s.PlatformBaseUrl, v); }},
        {QStringLiteral("Endpoints"), QStringLiteral("NetDisk360Url"),
         [](S& s, const QString& v) { return requireUrl(s.NetDisk360Url, v); }},
        {QStringLiteral("Endpoints"), QStringLiteral("AlbumDetailUrl"),
         [](S& s, const QString& v) { return requireUrl(s.AlbumDetailUrl, v); }},
        {QStringLiteral("Switches"), QStringLiteral("QQLoginEnabled"),
         [](S& s, const QString& v) { return requireBool(s.QQLoginEnabled, v); }},
        {QStringLiteral("Switches"), QStringLiteral("WeChatLoginEnabled"),
         [](S& s, const QString& v) { return requireBool(s.WeChatLoginEnabled, v); }},
        {QStringLiteral("Text"), QStringLiteral("AnsiCodePage"),
         [](S& s, const QString& v) { return requireCodePage(s.AnsiCodePage, v); }},
    };
    return table;
}

} // namespace

// Reads all lines before checking values, so sections and keys may come in any order, and a
// malformed line is reported ahead of a missing or bad setting. For a key given twice in a section
// the last value wins.
base::Result<BuildSettings> BuildSettings::parse(QByteArrayView iniText) {
    const QString text = QString::fromUtf8(iniText);
    QHash<QString, QString> values; // "section/key" -> value
    QString section;
    int lineNumber = 0;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        ++lineNumber;
        // Trimming also removes the '\r' of Windows line ends.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) ||
            line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed().toString();
            continue;
        }
        // Only the first '=' splits, so a value may contain more, as Base64 padding does: "K=ab=="
        // gives "ab==". Position 0 means an empty key and is refused like a missing '='.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            return base::Result<BuildSettings>::failure(
                QStringLiteral("line %1 is neither a section nor key=value").arg(lineNumber));
        // A line before the first section header is filed as "/name", which matches no row and so
        // ends up reported as an unknown setting.
        const QString key = section + QLatin1Char('/') + line.left(equals).trimmed().toString();
        values.insert(key, line.mid(equals + 1).trimmed().toString());
    }

    BuildSettings settings;
    for (const Entry& entry : entries()) {
        const QString name = entry.section + QLatin1Char('/') + entry.key;
        const auto found = values.constFind(name);
        if (found == values.cend())
            return base::Result<BuildSettings>::failure(QStringLiteral("%1 is missing").arg(name));
        const QString problem = entry.set(settings, *found);
        if (!problem.isEmpty())
            return base::Result<BuildSettings>::failure(QStringLiteral("%1 %2").arg(name, problem));
        // Removed only after the setter has used *found, since removal invalidates that iterator.
        // What remains after the loop has no row in the table.
        values.remove(name);
    }
    if (!values.isEmpty())
        return base::Result<BuildSettings>::failure(
            QStringLiteral("%1 is not a known setting").arg(values.keys().constFirst()));
    return settings;
}

// Maps code unit to character, the direction decoding needs: the line "A", tab, "4E00 4E01" maps
// both 0x4E00 and 0x4E01 to 'A'. Several units may stand for one character, but a unit may appear
// only once in the whole text.
base::Result<QHash<char16_t, QChar>> BuildSettings::parseModSubstitution(QByteArrayView tsvText) {
    using R = base::Result<QHash<char16_t, QChar>>;
    QHash<char16_t, QChar> table;
    int lineNumber = 0;
    const QString text = QString::fromUtf8(tsvText);
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        ++lineNumber;
        // Only the '\r' is cut; trimming the line could also remove its tab or a leading character
        // that counts as white space.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        // The word SPACE names the blank, which a table line cannot show plainly.
        const QStringView name = line.left(tab);
        // Without a tab, left(-1) returned the whole line, and the first test refuses it. A
        // character outside the Basic Multilingual Plane takes two UTF-16 units and is refused by
        // its size.
        if (tab < 0 || (name.size() != 1 && name != QLatin1String("SPACE")))
            return R::failure(QStringLiteral("line %1 does not start with one character and a tab")
                                  .arg(lineNumber));
        const QChar character = name.size() == 1 ? name[0] : QLatin1Char(' ');
        for (QStringView unit : line.mid(tab + 1).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            bool ok = false;
            const uint value = unit.toUInt(&ok, 16);
            // The range test must come before the cast, which would otherwise cut 14E00 down to
            // 4E00.
            if (!ok || value > 0xffff || table.contains(static_cast<char16_t>(value)))
                return R::failure(
                    QStringLiteral("line %1 has a bad or repeated code unit").arg(lineNumber));
            table.insert(static_cast<char16_t>(value), character);
        }
    }
    return table;
}

const BuildSettings& BuildSettings::compiledIn() {
    // Initialised on the first call, and only once even when several threads arrive together.
    static const BuildSettings settings = [] {
        const auto fail = [](const char* what, const QString& why) {
            std::fprintf(stderr, "fatal: the built-in %s is invalid: %s\n", what,
                         qUtf8Printable(why));
            // Does not return, so the value() calls below run only on successful results.
            std::abort();
        };
        auto parsed = parse(QByteArrayView(launcher_settings_ini,
                                           static_cast<qsizetype>(launcher_settings_ini_size)));
        if (!parsed)
            fail("settings", parsed.error());
        auto table = parseModSubstitution(QByteArrayView(
            mod_substitution_tsv, static_cast<qsizetype>(mod_substitution_tsv_size)));
        if (!table)
            fail("substitution table", table.error());
        BuildSettings result = std::move(parsed.value());
        result.ModSubstitution = std::move(table.value());
        return result;
    }();
    return settings;
}

} // namespace config
