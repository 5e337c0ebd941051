/*
 * Checks the conventions that the launcher tool's commands share: help text, version output, exit
 * codes, option spelling, config checks and the settings fingerprint. The tests run the built tool
 * and compare its exit code, output and messages. Some also read or rewrite the built launcher's
 * bytes, because the tool and the launcher must carry the same fingerprint before one may pack the
 * other. Files that a test writes go to its own temporary folder.
 */
#include "os/VersionInfo.h"
#include "support/Files.h"
#include "support/ToolRunner.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

testsupport::ToolRun tool(const QStringList& arguments) {
    return testsupport::runProgram(QStringLiteral(LAUNCHER_TOOL), arguments);
}

// The subcommands the overview lists: the word that begins each entry.
QStringList listedSubcommands(const QByteArray& overview) {
    QStringList names;
    const QString text = QString::fromUtf8(overview);
    // Takes what follows the heading, then cuts it at the first blank line. Without the heading
    // the result is empty, which the count in the test below reports.
    const QString entries = text.section(u"Subcommands:\n"_s, 1).section(u"\n\n"_s, 0, 0);
    // Exactly two spaces and then a letter begin an entry, so a continuation line that is indented
    // further is not taken for a subcommand.
    static const QRegularExpression entry(u"^  ([a-z-]+) "_s, QRegularExpression::MultilineOption);
    for (auto match = entry.globalMatch(entries); match.hasNext();)
        names << match.next().captured(1);
    return names;
}

// The smallest configuration the tests expect to be accepted: it has the three members that the
// config check below reports as missing from an empty object.
constexpr char kMinimalConfig[] =
    R"({"sTitle":"T","sAppName":"App","ServerListURL":"http://127.0.0.1:9/gw"})";

} // namespace

TEST(ToolConventions, HelpListsEverySubcommandAndExplainsEachOption) {
    const auto overview = tool({u"--help"_s});
    ASSERT_EQ(overview.exitCode, 0) << overview.err.constData();
    EXPECT_TRUE(overview.err.isEmpty());
    EXPECT_TRUE(overview.out.contains("Exit codes: 0 done; 1 ")) << overview.out.constData();
    for (const QString& word : {u"-h"_s, u"help"_s}) {
        const auto again = tool({word});
        EXPECT_EQ(again.exitCode, 0) << word.toStdString();
        EXPECT_EQ(again.out, overview.out) << word.toStdString();
    }

    const QStringList subcommands = listedSubcommands(overview.out);
    // The fixed count also guards the loop below, which would pass without checking anything if
    // the list came back empty. It has to change when a subcommand is added or removed.
    EXPECT_EQ(subcommands.size(), 17) << overview.out.constData();
    for (const QString& subcommand : subcommands) {
        SCOPED_TRACE(subcommand.toStdString());
        const auto help = tool({subcommand, u"--help"_s});
        ASSERT_EQ(help.exitCode, 0) << help.err.constData();
        const QString text = QString::fromUtf8(help.out);
        EXPECT_TRUE(text.startsWith(u"launcher-tool "_s + subcommand)) << help.out.constData();
        // Every option a usage line names has a line of its own with an explanation.
        static const QRegularExpression named(u"(--[a-z0-9-]+)"_s);
        // The usage part ends at the first line indented by two spaces, where the explanations
        // begin.
        const QString usage = text.section(u"\n  "_s, 0, 0);
        for (auto match = named.globalMatch(usage); match.hasNext();) {
            const QString option = match.next().captured(1);
            // The line must begin with the option and have some visible text after it. The word
            // boundary keeps a line for --output from passing as the explanation of --out.
            const QRegularExpression explained(u"^  "_s + QRegularExpression::escape(option) +
                                                   u"\\b[^\\n]*\\S"_s,
                                               QRegularExpression::MultilineOption);
            EXPECT_TRUE(explained.match(text).hasMatch())
                << option.toStdString() << " is not explained:\n"
                << help.out.constData();
        }
    }
    // Help is asked for after an action too, and wins over a mistake on the same line.
    const auto actionHelp = tool({u"update"_s, u"run"_s, u"--bogus"_s, u"-h"_s});
    EXPECT_EQ(actionHelp.exitCode, 0) << actionHelp.err.constData();
    EXPECT_TRUE(actionHelp.out.contains("--category system|background"))
        << actionHelp.out.constData();
    // Help for one action leaves out its sibling actions, so the text is that of "update run" and
    // not that of "update".
    EXPECT_FALSE(actionHelp.out.contains("swap-script"));
}

TEST(ToolConventions, VersionNamesTheSettingsFingerprintTheLauncherCarries) {
    const auto version = tool({u"--version"_s});
    ASSERT_EQ(version.exitCode, 0) << version.err.constData();
    // Read from the launcher's own file and not from the tool, so the comparison below spans two
    // separately built programs.
    const QString launcherFingerprint =
        os::readFileVersionInfo(QStringLiteral(LAUNCHER_PROGRAM)).SettingsFingerprint;
    // A fingerprint that could not be read would be empty and stop the test here, before it is
    // compared with the tool's output.
    ASSERT_EQ(launcherFingerprint.size(), 16);
    EXPECT_EQ(QString::fromUtf8(version.out),
              u"launcher-tool %1\nsettings fingerprint %2\n"_s.arg(
                  QStringLiteral(LAUNCHER_PROJECT_VERSION), launcherFingerprint));
}

TEST(ToolConventions, PackAndInspectCatchALauncherBuiltWithOtherSettings) {
    QTemporaryDir dir;
    const QString config = dir.filePath(u"config.json"_s);
    ASSERT_TRUE(testsupport::writeFileBytes(config, kMinimalConfig));
    const QByteArray launcher = testsupport::readFileBytes(QStringLiteral(LAUNCHER_PROGRAM));
    const QString fingerprint =
        os::readFileVersionInfo(QStringLiteral(LAUNCHER_PROGRAM)).SettingsFingerprint;
    ASSERT_FALSE(fingerprint.isEmpty());
    const auto pack = [&](const QString& built, const QString& packed) {
        return tool(
            {u"pack"_s, u"--launcher"_s, built, u"--config"_s, config, u"--output"_s, packed});
    };

    const QString packed = dir.filePath(u"packed"_s);
    ASSERT_EQ(pack(QStringLiteral(LAUNCHER_PROGRAM), packed).exitCode, 0);
    const auto inspect = tool({u"inspect"_s, packed});
    ASSERT_EQ(inspect.exitCode, 0) << inspect.err.constData();
    // Inspect reads the packed copy, so this also shows that packing keeps the fingerprint.
    EXPECT_EQ(inspect.json()[u"settingsFingerprint"].toString(), fingerprint);

    // The same launcher as another build's settings would have marked it (an
    // ELF note holds the fingerprint as UTF-8, a version resource as UTF-16).
    QByteArray other = launcher;
    // Sixteen characters, the length the version test requires of the real fingerprint, so the
    // replacements below overwrite bytes in place and shift nothing else in the binary.
    const QString otherFingerprint = u"0123456789abcdef"_s;
    const auto utf16 = [](const QString& text) {
        // The length is in bytes, two for each UTF-16 unit: 16 characters give 32 bytes.
        return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    };
    // If neither encoding were found, the replacements would change nothing and the "foreign"
    // launcher would be the real one.
    ASSERT_GE(other.count(fingerprint.toLatin1()) + other.count(utf16(fingerprint)), 1);
    other.replace(fingerprint.toLatin1(), otherFingerprint.toLatin1());
    other.replace(utf16(fingerprint), utf16(otherFingerprint));
    const QString foreign = dir.filePath(u"foreign"_s);
    ASSERT_TRUE(testsupport::writeFileBytes(foreign, other));
    const auto refused = pack(foreign, dir.filePath(u"foreign-packed"_s));
    EXPECT_EQ(refused.exitCode, 1);
    // The launcher's fingerprint comes first and the tool's second, so a message with the two
    // swapped would not match.
    const QByteArray says = QByteArray("was built with other settings (fingerprint "
                                       "0123456789abcdef) than this tool (") +
                            fingerprint.toLatin1() + ')';
    EXPECT_TRUE(refused.err.contains(says)) << refused.err.constData();
    // The refusal has to leave no output behind, or a later step could pick up a file that was
    // never properly packed.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(u"foreign-packed"_s)));
}

TEST(ToolConventions, OptionsTakeTheirValueAfterAnEqualsSign) {
    QTemporaryDir dir;
    const QString key = dir.filePath(u"update-key.pem"_s);
    const auto made = tool({u"key"_s, u"new"_s, u"--out="_s + key});
    ASSERT_EQ(made.exitCode, 0) << made.err.constData();
    const auto shown = tool({u"key"_s, u"public"_s, u"--key="_s + key});
    ASSERT_EQ(shown.exitCode, 0) << shown.err.constData();
    // Creating a key prints the same text that "key public" later derives from the saved file.
    EXPECT_EQ(shown.out, made.out);
    // One value uses the equals sign and the other a separate argument. Both must count as the
    // same option, which makes this a usage error even though the values agree.
    const auto twice = tool({u"key"_s, u"public"_s, u"--key="_s + key, u"--key"_s, key});
    EXPECT_EQ(twice.exitCode, 2);
    EXPECT_TRUE(twice.err.contains("--key is given twice")) << twice.err.constData();
}

TEST(ToolConventions, ConfigCheckNamesEveryProblemAndPackRefusesWhatItRefuses) {
    QTemporaryDir dir;
    const QString launcher = dir.filePath(u"plain.exe"_s);
    // A hundred plain bytes hold no fingerprint. The first case below still expects this file to
    // be packed, so pack refuses a different fingerprint but not an absent one.
    ASSERT_TRUE(testsupport::writeFileBytes(launcher, QByteArray(100, 'x')));
    // Each text is matched as one piece, so the problems must come in this order, joined by "; ".
    // An empty title is told apart from a missing one, "7" in quotes is not a number, and the last
    // name has 22 bytes where 20 are allowed.
    const struct {
        const char* config;
        int exitCode;
        const char* says;
    } cases[] = {
        {kMinimalConfig, 0, ""},
        {R"({})", 1,
         R"("sTitle" is required and missing; "ServerListURL" is required and missing; )"
         R"("sAppName" is required and missing)"},
        {R"({"sTitle":"","sAppName":"A","ServerListURL":"local","sHomepage":"x","nGMNum":"7"})", 1,
         R"("sTitle" is required and empty; "nGMNum" must be a whole number from )"
         R"(-2147483648 to 2147483647; "sHomepage" is not a known member)"},
        {R"({"sTitle":"T","sAppName":"ThisNameIsLongerThan20","ServerListURL":"local",)"
         R"("nSkinOffset":5})",
         1, R"("nSkinOffset" is not a known member; "sAppName" is longer than 20 bytes)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        const QString config = dir.filePath(u"config.json"_s);
        ASSERT_TRUE(testsupport::writeFileBytes(config, c.config));
        const auto check = tool({u"config"_s, u"check"_s, config});
        EXPECT_EQ(check.exitCode, c.exitCode) << check.err.constData();
        EXPECT_TRUE(check.err.contains(c.says)) << check.err.constData();
        const QString packed = dir.filePath(u"packed.exe"_s);
        // All cases share this path. A file left by the accepted first case would make the
        // existence check fail for the refused ones.
        QFile::remove(packed);
        const auto pack = tool(
            {u"pack"_s, u"--launcher"_s, launcher, u"--config"_s, config, u"--output"_s, packed});
        EXPECT_EQ(pack.exitCode, c.exitCode) << pack.err.constData();
        EXPECT_TRUE(pack.err.contains(c.says)) << pack.err.constData();
        // Pack must write a file exactly when the check accepted the configuration, so the two
        // commands cannot drift apart.
        EXPECT_EQ(QFileInfo::exists(packed), c.exitCode == 0);
    }
}
