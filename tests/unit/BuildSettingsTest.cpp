/*
 * Parses settings text and substitution tables and checks the values read, the errors given, and
 * that the compiled-in settings agree with the files they were built from. The parsing tests start
 * from one complete, valid text, and the refusal test swaps a single line of it per case, so each
 * error can be put down to that line. Errors are matched by a fragment that names the setting or
 * the rule.
 */
#include "config/BuildSettings.h"

#include <QFile>
#include <gtest/gtest.h>

using config::BuildSettings;

namespace {

// A settings file of the test's own, so the tests hold for any build's settings.
const QByteArray kSettings = R"(; written by the test
[Keys]
ConfigOuterKey=outer-key
ConfigInnerKey=inner-key
SkinKey=skin-key
LaunchKey=launch-key
MasterKey=master-key
ParamFileKey=param-key1
CatalogueSignKey=catalogue-sign
PlatformSignKey=platform-sign

[Gate]
GateAlphabet=ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/
GateDefaultPassword=gate-password
HandshakeKey1Text=aGFuZHNoYWtlMQ==
HandshakeKey2Text=aGFuZHNoYWtlMg==

[Endpoints]
PlatformBaseUrl=https://platform.example
NetDisk360Url=http://netdisk.example/360
AlbumDetailUrl=http://album.example/detail/

[Switches]
QQLoginEnabled=true
WeChatLoginEnabled=false

[Text]
AnsiCodePage=950
)";

// Replaces the line that sets the key; the "=" in the match keeps a longer key with the same
// beginning out. An empty replacement leaves a blank line, which removes the setting, and one with
// a line break adds a second line. If no line matches, the text comes back unchanged.
QByteArray withLine(const QByteArray& ini, const QByteArray& key, const QByteArray& line) {
    QList<QByteArray> lines = ini.split('\n');
    for (QByteArray& l : lines)
        if (l.startsWith(QByteArray(key + '=')))
            l = line;
    return lines.join('\n');
}

// EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value. An
// unreadable file is reported and gives empty bytes.
QByteArray fileText(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

} // namespace

TEST(BuildSettings, ReadsEverySetting) {
    const auto parsed = BuildSettings::parse(kSettings);
    ASSERT_TRUE(parsed.ok()) << parsed.error().toStdString();
    const BuildSettings& s = *parsed;
    EXPECT_EQ(s.ConfigOuterKey, QStringLiteral("outer-key"));
    EXPECT_EQ(s.ConfigInnerKey, QStringLiteral("inner-key"));
    EXPECT_EQ(s.SkinKey, QStringLiteral("skin-key"));
    EXPECT_EQ(s.LaunchKey, QStringLiteral("launch-key"));
    EXPECT_EQ(s.MasterKey, QStringLiteral("master-key"));
    EXPECT_EQ(s.ParamFileKey, "param-key1");
    EXPECT_EQ(s.CatalogueSignKey, QStringLiteral("catalogue-sign"));
    EXPECT_EQ(s.PlatformSignKey, QStringLiteral("platform-sign"));
    EXPECT_EQ(s.GateAlphabet, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    EXPECT_EQ(s.GateDefaultPassword, "gate-password");
    EXPECT_EQ(s.HandshakeKey1Text, "aGFuZHNoYWtlMQ==");
    EXPECT_EQ(s.HandshakeKey2Text, "aGFuZHNoYWtlMg==");
    EXPECT_EQ(s.PlatformBaseUrl, QStringLiteral("https://platform.example"));
    EXPECT_EQ(s.NetDisk360Url, QStringLiteral("http://netdisk.example/360"));
    EXPECT_EQ(s.AlbumDetailUrl, QStringLiteral("http://album.example/detail/"));
    EXPECT_TRUE(s.QQLoginEnabled);
    EXPECT_FALSE(s.WeChatLoginEnabled);
    EXPECT_EQ(s.AnsiCodePage, 950u);
}

TEST(BuildSettings, CompiledInSettingsAreThoseOfTheBuildsFile) {
    // The path is a macro set by the build, and the file is read when the test runs. Editing it
    // without rebuilding therefore makes the comparisons fail.
    const auto parsed = BuildSettings::parse(fileText(QStringLiteral(LAUNCHER_SETTINGS_FILE)));
    ASSERT_TRUE(parsed.ok()) << parsed.error().toStdString();
    const BuildSettings& built = BuildSettings::compiledIn();
    EXPECT_EQ(built.SkinKey, parsed->SkinKey);
    EXPECT_EQ(built.MasterKey, parsed->MasterKey);
    EXPECT_EQ(built.ParamFileKey, parsed->ParamFileKey);
    EXPECT_EQ(built.GateAlphabet, parsed->GateAlphabet);
    EXPECT_EQ(built.PlatformBaseUrl, parsed->PlatformBaseUrl);
    EXPECT_EQ(built.QQLoginEnabled, parsed->QQLoginEnabled);
    EXPECT_EQ(built.AnsiCodePage, parsed->AnsiCodePage);
    const auto table = BuildSettings::parseModSubstitution(
        fileText(QStringLiteral(LAUNCHER_MOD_SUBSTITUTION_FILE)));
    ASSERT_TRUE(table.ok()) << table.error().toStdString();
    EXPECT_EQ(built.ModSubstitution, *table);
}

TEST(BuildSettings, RefusesBadFilesNamingTheSetting) {
    const QByteArray& good = kSettings;
    // If the base text did not parse, the cases below could fail for a reason other than their
    // changed line.
    ASSERT_TRUE(BuildSettings::parse(good).ok())
        << BuildSettings::parse(good).error().toStdString();
    // The first alphabet is one character short. The second has 64, but with the padding sign "="
    // in place of "/", and the third repeats 'A' where 'B' belongs. The ParamFileKey has 17
    // characters, one over the limit. ExtraKey follows AnsiCodePage directly, so it falls into the
    // Text section, which its error names.
    const struct {
        QByteArray key;
        QByteArray line;
        const char* named;
    } cases[] = {
        {"SkinKey", "", "Keys/SkinKey is missing"},
        {"SkinKey", "SkinKey=", "Keys/SkinKey must not be empty"},
        {"GateAlphabet",
         "GateAlphabet=ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+",
         "GateAlphabet must be 64"},
        {"GateAlphabet",
         "GateAlphabet=ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+=",
         "GateAlphabet must be 64"},
        {"GateAlphabet",
         "GateAlphabet=AACDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/",
         "repeats the character 'A'"},
        {"ParamFileKey", "ParamFileKey=0123456789abcdefg", "at most 16"},
        {"PlatformBaseUrl", "PlatformBaseUrl=ftp://127.0.0.1/", "http or https"},
        {"QQLoginEnabled", "QQLoginEnabled=maybe", "true or false"},
        {"AnsiCodePage", "AnsiCodePage=99999", "code page"},
        {"AnsiCodePage", "AnsiCodePage=936\nExtraKey=1", "Text/ExtraKey is not a known setting"},
    };
    for (const auto& c : cases) {
        const auto parsed = BuildSettings::parse(withLine(good, c.key, c.line));
        // error() is read only after this check, since a successful result has no error to show.
        ASSERT_FALSE(parsed.ok()) << c.line.constData();
        EXPECT_TRUE(parsed.error().contains(QLatin1String(c.named)))
            << parsed.error().toStdString() << " / expected: " << c.named;
    }
}

TEST(BuildSettings, SubstitutionTableNamesEveryCharacterOnce) {
    const auto read =
        BuildSettings::parseModSubstitution("; comment\na\t4E00 4E01\r\nSPACE\t9E8F\n");
    ASSERT_TRUE(read.ok());
    // The table is keyed by code unit: two entries for 'a' and one for the space. The text mixes
    // both kinds of line ending on purpose.
    EXPECT_EQ(read->size(), 3);
    EXPECT_EQ(read->value(0x4E01), QLatin1Char('a'));
    EXPECT_EQ(read->value(0x9E8F), QLatin1Char(' ')); // the SPACE line

    // Each refused row breaks one rule: two characters before the tab, a blank in place of the
    // tab, a code unit used twice, and a value that is not hexadecimal. One character may have
    // several code units, as in the first row.
    const struct {
        QByteArray tsv;
        bool ok;
    } cases[] = {
        {"; comment\na\t4E00 4E01\r\nSPACE\t4E02\n", true},
        {"ab\t4E00\n", false},
        {"a 4E00\n", false},
        {"a\t4E00\nb\t4E00\n", false}, // one code unit for two characters
        {"a\tXYZ\n", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildSettings::parseModSubstitution(c.tsv).ok(), c.ok) << c.tsv.constData();
}
