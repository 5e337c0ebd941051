#include "app/core/BuildSettings.h"

#include <QFile>
#include <gtest/gtest.h>

using core::BuildSettings;

namespace {

QByteArray compiledInText() {
    QFile file(QStringLiteral(LAUNCHER_SOURCE_DIR "/config/launcher-settings.ini"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

QByteArray withLine(const QByteArray& ini, const QByteArray& key, const QByteArray& line) {
    QList<QByteArray> lines = ini.split('\n');
    for (QByteArray& l : lines)
        if (l.startsWith(QByteArray(key + '=')))
            l = line;
    return lines.join('\n');
}

} // namespace

TEST(BuildSettings, CompiledInSettingsAreTheDevelopmentValues) {
    const BuildSettings& s = BuildSettings::compiledIn();
    EXPECT_EQ(s.GateAlphabet, "2KCyjspG8wRx3IHJNomcazL5uB4Tr6Wdl_tOEQPM0FkZgUAbXfq1nh9ivY-V7eSD");
    EXPECT_EQ(s.GateDefaultPassword, "C0rE81cmXrluLYqIfXOsucZ");
    EXPECT_EQ(s.ParamFileKey, "HsUnbh05TE");
    EXPECT_EQ(s.SkinKey, QStringLiteral("5DD3D158-7EC9-43C8-85DA-ABD3DA959E83"));
    EXPECT_EQ(s.MasterKey.size(), 219);
    EXPECT_EQ(s.PlatformBaseUrl, QStringLiteral("http://127.0.0.1:18080"));
    EXPECT_FALSE(s.QQLoginEnabled);
    EXPECT_EQ(s.AnsiCodePage, 936u);
}

TEST(BuildSettings, RefusesBadFilesNamingTheSetting) {
    const QByteArray good = compiledInText();
    ASSERT_TRUE(BuildSettings::parse(good).ok())
        << BuildSettings::parse(good).error().toStdString();
    const struct {
        QByteArray key;
        QByteArray line;
        const char* named;
    } cases[] = {
        {"SkinKey", "", "Keys/SkinKey is missing"},
        {"SkinKey", "SkinKey=", "Keys/SkinKey must not be empty"},
        {"GateAlphabet",
         "GateAlphabet=2KCyjspG8wRx3IHJNomcazL5uB4Tr6Wdl_tOEQPM0FkZgUAbXfq1nh9ivY-V7eS",
         "GateAlphabet must be 64"},
        {"GateAlphabet",
         "GateAlphabet=2KCyjspG8wRx3IHJNomcazL5uB4Tr6Wdl_tOEQPM0FkZgUAbXfq1nh9ivY-V7eS=",
         "GateAlphabet must be 64"},
        {"GateAlphabet",
         "GateAlphabet=22CyjspG8wRx3IHJNomcazL5uB4Tr6Wdl_tOEQPM0FkZgUAbXfq1nh9ivY-V7eSD",
         "repeats the character '2'"},
        {"ParamFileKey", "ParamFileKey=0123456789abcdefg", "at most 16"},
        {"PlatformBaseUrl", "PlatformBaseUrl=ftp://127.0.0.1/", "http or https"},
        {"QQLoginEnabled", "QQLoginEnabled=maybe", "true or false"},
        {"AnsiCodePage", "AnsiCodePage=99999", "code page"},
        {"AnsiCodePage", "AnsiCodePage=936\nExtraKey=1", "Text/ExtraKey is not a known setting"},
    };
    for (const auto& c : cases) {
        const auto parsed = BuildSettings::parse(withLine(good, c.key, c.line));
        ASSERT_FALSE(parsed.ok()) << c.line.constData();
        EXPECT_TRUE(parsed.error().contains(QLatin1String(c.named)))
            << parsed.error().toStdString() << " / expected: " << c.named;
    }
}

TEST(BuildSettings, SubstitutionTableNamesEveryCharacterOnce) {
    const auto& table = BuildSettings::compiledIn().ModSubstitution;
    EXPECT_EQ(table.size(), 52 * 4);
    EXPECT_EQ(table.value(0x6796), QLatin1Char('0'));
    EXPECT_EQ(table.value(0x9E8F), QLatin1Char(' ')); // the SPACE line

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
