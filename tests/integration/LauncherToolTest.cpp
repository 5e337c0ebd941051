/*
 * Runs the launcher tool as a program and holds its results against the project's own library
 * code: what the tool packs or enciphers is read back by the library, and what the library writes
 * is given to the tool. Input and output files live in a temporary directory that belongs to one
 * test, while text for the codec commands goes in through standard input. Failures are checked by
 * exit code, where 1 means the input could not be processed and 2 means the command line was
 * wrong, together with the wording on standard error.
 */
#include "config/AppendedConfig.h"
#include "crypto/CipherWrappers.h"
#include "launch/LaunchRecord.h"
#include "launch/ParamFile.h"
#include "localsettings/ServerListCache.h"
#include "skin/ComponentText.h"
#include "skin/SkinData.h"
#include "support/Checked.h"
#include "support/ToolRunner.h"

#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

using testsupport::ToolRun;

// An omitted input gives the tool empty standard input, which is what the commands that work on
// files and arguments get here.
ToolRun runTool(const QStringList& arguments, const QByteArray& input = {}) {
    return testsupport::runProgram(QStringLiteral(LAUNCHER_TOOL), arguments, input);
}

class LauncherToolTest : public ::testing::Test {
protected:
    // Writes the bytes and returns the full path, ready to be used as an argument. The QFile
    // closes when the function returns, so the content is on disk before the tool starts. Using a
    // name twice in one test replaces the earlier file. The open is checked with EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Only builds the name and creates nothing, so it serves both for outputs the tool has yet to
    // write and for inputs that are meant to be missing.
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // A file that cannot be opened reads as empty, so a missing output shows up as a failed
    // comparison in the caller.
    QByteArray read(const QString& name) const {
        QFile f(m_dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    const config::BuildSettings& m_settings = config::BuildSettings::compiledIn();
    // Built from m_settings, so it has to stay declared after it: members are initialised in the
    // order of declaration.
    const config::KeyRing m_keys{m_settings};
    // GoogleTest builds a new fixture for each test, so file names cannot clash between tests, and
    // the directory is removed along with the fixture.
    QTemporaryDir m_dir;
};

// Unpacks zlib data with zlib itself instead of the project's ui::inflateZlib, so a packed skin is
// checked by independent code. Returns an empty array when the data is damaged or unpacks to more
// than expectedSize bytes.
QByteArray inflate(const QByteArray& compressed, qsizetype expectedSize) {
    QByteArray out(expectedSize, Qt::Uninitialized);
    // uncompress reads this as the room in the buffer and overwrites it with the number of bytes
    // produced, which is why the buffer is resized to it afterwards.
    uLongf length = static_cast<uLongf>(expectedSize);
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                   reinterpret_cast<const Bytef*>(compressed.constData()),
                   static_cast<uLong>(compressed.size())) != Z_OK)
        return {};
    out.resize(static_cast<qsizetype>(length));
    return out;
}

// The members a configuration cannot do without.
constexpr char kMinimalConfig[] =
    R"({"sTitle":"T","sAppName":"App","ServerListURL":"http://127.0.0.1:9/gw"})";

// Turns skin text into the binary component stream. Text that does not parse marks the test as
// failed and yields an empty stream, so the caller carries on without dereferencing an error.
QByteArray skinStream(const char* text) {
    const auto root = ui::componentFromText(QString::fromUtf8(text), QString());
    EXPECT_TRUE(root.ok()) << root.error().toStdString();
    return root.ok() ? ui::writeComponentStream(*root) : QByteArray();
}

} // namespace

TEST_F(LauncherToolTest, APartlyReadSkinRendersWithAWarning) {
    const QByteArray whole =
        skinStream("object F: TMainForm\n  Width = 120\n  Height = 80\n  Color = clRed\nend\n");
    // Dropping three bytes damages only the end of the stream. Width and Height come first and
    // survive, so there is still a 120 by 80 window to draw.
    const QString skin = file(QStringLiteral("cut.bin"), whole.chopped(3));
    const ToolRun run =
        runTool({QStringLiteral("skin"), QStringLiteral("render"), QStringLiteral("--skin"), skin,
                 QStringLiteral("--output"), path(QStringLiteral("cut.png"))});
    // A partial skin is a warning and not a failure: the exit code stays 0, exactly one line goes
    // to standard error and the picture is still written.
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_EQ(run.err.count('\n'), 1) << run.err.constData();
    EXPECT_TRUE(run.err.contains("the skin loaded only in part")) << run.err.constData();
    EXPECT_EQ(QImage(path(QStringLiteral("cut.png"))).width(), 120);
}

TEST_F(LauncherToolTest, PackedLauncherReadsBackInTheLauncherAndInInspect) {
    // Every part has its own size and content, so a swapped or shifted part cannot pass unnoticed:
    // the image has 7000 bytes, the archives 4 + 996 = 1000 and 4 + 1996 = 2000. The skin and the
    // archives begin with the signatures TPF0 and PK, which pack insists on.
    const QByteArray image(7000, '\x7f');
    const QByteArray skin = QByteArray("TPF0\x09TMainForm\x08MainForm") + QByteArray(300, '\0');
    const QByteArray zip32 = QByteArray("PK\x03\x04") + QByteArray(996, 'a');
    const QByteArray zip64 = QByteArray("PK\x03\x04") + QByteArray(1996, 'b');
    const QString config = file(QStringLiteral("config.json"), R"({
        "sTitle": "测试登陆器", "ServerListURL": "http://127.0.0.1:1/list",
        "sAppName": "游戏登陆器", "nGMNum": 12, "nGMChannel": 3456,
        "sSdkAppKey": "key", "sPromoteId": "p1"})");
    const ToolRun pack =
        runTool({QStringLiteral("pack"), QStringLiteral("--launcher"),
                 file(QStringLiteral("in.exe"), image), QStringLiteral("--config"), config,
                 QStringLiteral("--skin"), file(QStringLiteral("skin.bin"), skin),
                 QStringLiteral("--first-aid-32"), file(QStringLiteral("a32.zip"), zip32),
                 QStringLiteral("--first-aid-64"), file(QStringLiteral("a64.zip"), zip64),
                 QStringLiteral("--output"), path(QStringLiteral("out.exe"))});
    ASSERT_EQ(pack.exitCode, 0) << pack.err.constData();

    // The configuration is read from the end product through the library, without the tool's
    // inspect command, which gets its own check further down.
    config::AppendedConfig reader(path(QStringLiteral("out.exe")), m_keys);
    const auto info = reader.ReadExeInfo();
    ASSERT_TRUE(info.ok()) << info.error().toStdString();
    EXPECT_EQ(info->sTitle, QStringLiteral("测试登陆器"));
    EXPECT_EQ(info->sAppName, QStringLiteral("游戏登陆器"));
    EXPECT_EQ(info->nGMChannel, 3456);
    // The skin is stored directly behind the untouched launcher image, here at offset 7000.
    EXPECT_EQ(info->nSkinOffset, image.size());

    const QByteArray packed = read(QStringLiteral("out.exe"));
    EXPECT_TRUE(packed.startsWith(image));
    const QByteArray storedSkin = packed.mid(info->nSkinOffset, info->nSkinSize);
    // The skin was compressed first and enciphered second, so it is undone in the reverse order.
    // nSkinSize counts the stored bytes, while skin.size() is the size after unpacking.
    EXPECT_EQ(inflate(crypto::blowfishDecrypt(storedSkin, m_keys.SkinKey()), skin.size()), skin);
    const auto layout = reader.ReadLayout();
    ASSERT_TRUE(layout.ok());
    EXPECT_EQ(packed.mid(layout->archive32Offset, zip32.size()), zip32);
    EXPECT_EQ(packed.mid(layout->archive64Offset, zip64.size()), zip64);
    // The 64-bit archive is the last part before the trailer, and the trailer ends the file:
    // offset, 2000 bytes of archive and the trailer's fixed size must add up to the whole length.
    EXPECT_EQ(layout->archive64Offset + zip64.size() + config::Trailer::kSize, packed.size());

    const ToolRun inspect = runTool({QStringLiteral("inspect"), path(QStringLiteral("out.exe"))});
    ASSERT_EQ(inspect.exitCode, 0) << inspect.err.constData();
    const QJsonObject json = inspect.json();
    EXPECT_EQ(json[u"N"].toInt(), 0);
    // The trailer's FileSize is the length of the launcher image before packing, not that of the
    // packed file.
    EXPECT_EQ(json[u"trailer"][u"FileSize"].toInt(), 7000);
    EXPECT_EQ(json[u"trailer"][u"Archive32Size"].toInt(), 1000);
    EXPECT_EQ(json[u"trailer"][u"Archive64Size"].toInt(), 2000);
    EXPECT_EQ(json[u"trailer"][u"Flag"].toInt(), 99999999);
    // Compares every listed field of the configuration, as inspect prints it, with what the
    // library read above. The sPromoteId check that follows ties the result to the text of
    // config.json itself.
    EXPECT_EQ(json[u"config"].toObject(),
              config::fieldsToJson(*info, config::OperatorConfiguration::fields()));
    EXPECT_EQ(json[u"config"][u"sPromoteId"].toString(), QStringLiteral("p1"));
}

TEST_F(LauncherToolTest, RefusesToPackASignedOrAlreadyPackedLauncher) {
    // Builds just enough of a 32-bit PE file to count as signed; everything not set below stays
    // zero.
    QByteArray signedImage(2048, '\0');
    signedImage.replace(0, 2, "MZ");
    // The field at 0x3c holds the offset of the PE signature. The literal there is given its
    // length of 4, as QByteArray would otherwise stop at the first zero byte.
    qToLittleEndian<quint32>(256, signedImage.data() + 0x3c);
    signedImage.replace(256, 4, QByteArray("PE\0\0", 4));
    // The optional header follows the 4-byte signature and the 20-byte file header: 256 + 4 + 20 =
    // 280. Its magic 0x10b marks a 32-bit image, which decides where the fields below lie.
    qToLittleEndian<quint16>(0x10b, signedImage.data() + 280);
    // The number of data directories, at 280 + 92 = 372. The certificate table is entry 4, so the
    // count has to be above 4 for that entry to exist.
    qToLittleEndian<quint32>(16, signedImage.data() + 372);
    // The directories start at 280 + 96 = 376 and take 8 bytes each, so entry 4 is at 376 + 4 * 8
    // = 408, with its size at 412. The table it describes covers bytes 1024 to 2047, exactly the
    // second half of the file.
    qToLittleEndian<quint32>(1024, signedImage.data() + 408);
    qToLittleEndian<quint32>(1024, signedImage.data() + 412);
    const QString config = file(QStringLiteral("c.json"), kMinimalConfig);
    // All runs write to the same packed.exe. The last one relies on this, since it takes the
    // output of the run before it as its launcher.
    const auto pack = [&](const QString& launcher) {
        return runTool({QStringLiteral("pack"), QStringLiteral("--launcher"), launcher,
                        QStringLiteral("--config"), config, QStringLiteral("--output"),
                        path(QStringLiteral("packed.exe"))});
    };
    const ToolRun signedRun = pack(file(QStringLiteral("signed.exe"), signedImage));
    EXPECT_EQ(signedRun.exitCode, 1);
    EXPECT_TRUE(signedRun.err.contains("certificate table")) << signedRun.err.constData();

    // This has to succeed, or the next run would have no packed launcher to refuse. It also shows
    // that a file without any PE structure can be packed.
    ASSERT_EQ(pack(file(QStringLiteral("plain.exe"), QByteArray(100, 'x'))).exitCode, 0);
    const ToolRun again = pack(path(QStringLiteral("packed.exe")));
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains("already carries")) << again.err.constData();
}

TEST_F(LauncherToolTest, CodecSubcommandsRoundTrip) {
    // Strings with a named key and with a password.
    const ToolRun encrypted = runTool({QStringLiteral("string"), QStringLiteral("encrypt"),
                                       QStringLiteral("--key"), QStringLiteral("MasterKey")},
                                      "测试服务器\n");
    ASSERT_EQ(encrypted.exitCode, 0);
    // The line break that ended the input is not part of the enciphered text, and trimmed() takes
    // off the one the tool prints.
    EXPECT_EQ(m_keys.MasterDecryptString(encrypted.out.trimmed()), QStringLiteral("测试服务器"));
    // The opposite direction with a password: the library enciphers and the tool deciphers.
    const ToolRun decrypted = runTool(
        {QStringLiteral("string"), QStringLiteral("decrypt"), QStringLiteral("--password"),
         QStringLiteral("pw")},
        crypto::BlowfishEncryptString(QStringLiteral("秘密"),
                                      *crypto::BlowfishKey::fromPassword(QStringLiteral("pw"))));
    EXPECT_EQ(decrypted.out, "秘密\n");

    // Parameter file.
    const QString json = file(QStringLiteral("env-in.json"),
                              R"({"channel":7,"user_name":"玩家\"x\\","oper_mode":1})");
    ASSERT_EQ(runTool({QStringLiteral("env"), QStringLiteral("encode"), QStringLiteral("--json"),
                       json, QStringLiteral("--output"), path(QStringLiteral("env.json"))})
                  .exitCode,
              0);
    // Read with the library and the compiled-in key, to show that the tool wrote a file the
    // launcher's own code understands.
    const auto written =
        launch::ReadParamFile(path(QStringLiteral("env.json")), m_settings.ParamFileKey);
    ASSERT_TRUE(written.ok());
    const ToolRun env = runTool(
        {QStringLiteral("env"), QStringLiteral("decode"), path(QStringLiteral("env.json"))});
    // decode prints the deciphered text as it stands and adds one line break; it does not lay the
    // JSON out anew.
    EXPECT_EQ(env.out, written->toUtf8() + '\n');
    // The name holds a quotation mark and a backslash, so it returns intact only if both were
    // escaped properly on the way.
    EXPECT_EQ(env.json()[u"user_name"].toString(), QStringLiteral("玩家\"x\\"));

    // Launch record.
    launch::LaunchRecord record;
    record.ServerName = QStringLiteral("一区");
    record.ServerPort = 7000;
    record.FullScreen = true;
    const ToolRun launchRecord =
        runTool({QStringLiteral("launch-record"), QStringLiteral("decode"),
                 QString::fromLatin1(m_keys.EncryptLaunchRecord(record.toBytes()))});
    ASSERT_EQ(launchRecord.exitCode, 0) << launchRecord.err.constData();
    // Compares all listed fields, so those left at their defaults in the record are checked along
    // with the three set above.
    EXPECT_EQ(launchRecord.json(), config::fieldsToJson(record, launch::LaunchRecord::fields()));

    // Gate header and text.
    const ToolRun header =
        runTool({QStringLiteral("gate"), QStringLiteral("header"), QStringLiteral("decode"),
                 QStringLiteral("r3-zpAxlrlcfmnLpdxLe7ukKQF4YjtlSrHcs7xEt0Vj=")});
    // A fixed header text with known values. The round trip below could not notice an error that
    // encode and decode have in common; this can.
    EXPECT_EQ(header.json()[u"Ident"].toInt(), 505);
    EXPECT_EQ(header.json()[u"Series"].toInt(), 26730);
    const ToolRun encodedHeader = runTool(
        {QStringLiteral("gate"), QStringLiteral("header"), QStringLiteral("encode"),
         QStringLiteral("--recog"), QStringLiteral("-2"), QStringLiteral("--ident"),
         QStringLiteral("507"), QStringLiteral("--password"), QStringLiteral("server-key")});
    // As long as the fixed header text above, whatever the field values and the password.
    ASSERT_EQ(encodedHeader.out.trimmed().size(), 44);
    const ToolRun readBack =
        runTool({QStringLiteral("gate"), QStringLiteral("header"), QStringLiteral("decode"),
                 QString::fromLatin1(encodedHeader.out.trimmed()), QStringLiteral("--password"),
                 QStringLiteral("server-key")});
    // The negative value shows that Recog keeps its sign in both directions.
    EXPECT_EQ(readBack.json()[u"Recog"].toInt(), -2);
    EXPECT_EQ(readBack.json()[u"Ident"].toInt(), 507);
    const ToolRun text =
        runTool({QStringLiteral("gate"), QStringLiteral("text"), QStringLiteral("encode")}, "账号");
    // Takes the encoder's output untrimmed, just as it would arrive through a pipe.
    EXPECT_EQ(runTool({QStringLiteral("gate"), QStringLiteral("text"), QStringLiteral("decode")},
                      text.out)
                  .out,
              "账号\n");

    // Server list cache.
    const QString cache =
        file(QStringLiteral("cache.txt"),
             localsettings::encodeServerListCache(QStringLiteral("{\"serverData\":[]}"), m_keys));
    EXPECT_EQ(runTool({QStringLiteral("cache"), QStringLiteral("decode"), cache}).out,
              "{\"serverData\":[]}\n");
}

TEST_F(LauncherToolTest, BadInputEndsWithOneClearLineAndTheRightCode) {
    const QString good = file(QStringLiteral("good.json"), kMinimalConfig);
    const QString launcher = file(QStringLiteral("l.exe"), QByteArray(64, 'x'));
    const QString out = path(QStringLiteral("o.exe"));
    // Supplies a valid launcher and an output path, so that only the options a case adds can be at
    // fault.
    const auto packWith = [&](const QStringList& extra) {
        return QStringList{QStringLiteral("pack"), QStringLiteral("--launcher"), launcher,
                           QStringLiteral("--output"), out} +
               extra;
    };
    // The files are written while this table is built, so they all exist before the first run.
    // Streams with zero bytes in them give their length, 16, because QByteArray would stop at the
    // first zero. Their literals are split after \x03 and \x01 because the next letter, a or F, is
    // a hex digit and would join the escape. Limits are passed by little: 21 bytes where sAppName
    // may have 20.
    const struct {
        QStringList arguments;
        QByteArray input;
        int exitCode;
        const char* says;
    } cases[] = {
        {{}, {}, 2, "subcommand is required"},
        {{QStringLiteral("unpack")}, {}, 2, "unknown subcommand unpack"},
        {packWith({QStringLiteral("--config"), file(QStringLiteral("empty.json"), "{}")}),
         {},
         1,
         "\"sTitle\" is required and missing; \"ServerListURL\" is required and missing; "
         "\"sAppName\" is required and missing"},
        {{QStringLiteral("pack")}, {}, 2, "--launcher is required"},
        {packWith(
             {QStringLiteral("--config"), good, QStringLiteral("--bogus"), QStringLiteral("x")}),
         {},
         2,
         "unknown option --bogus"},
        {packWith(
             {QStringLiteral("--config"), file(QStringLiteral("broken.json"), "{\"sTitle\":")}),
         {},
         1,
         "is not valid JSON"},
        {packWith({QStringLiteral("--config"), file(QStringLiteral("array.json"), "[]")}),
         {},
         1,
         "does not hold a JSON object"},
        {packWith({QStringLiteral("--config"),
                   file(QStringLiteral("long.json"),
                        QByteArray("{\"sAppName\":\"") + QByteArray(21, 'a') + "\"}")}),
         {},
         1,
         "\"sAppName\" is longer than 20 bytes"},
        {packWith(
             {QStringLiteral("--config"), file(QStringLiteral("skin.json"), R"({"nSkinSize":5})")}),
         {},
         1,
         "\"nSkinSize\" is not a known member"},
        {packWith({QStringLiteral("--config"), good, QStringLiteral("--skin"),
                   file(QStringLiteral("skin.txt"), "object Form1")}),
         {},
         1,
         "does not start with TPF0"},
        {packWith({QStringLiteral("--config"), good, QStringLiteral("--first-aid-32"),
                   file(QStringLiteral("a.rar"), "Rar!")}),
         {},
         1,
         "is not a zip archive"},
        {packWith({QStringLiteral("--config"), path(QStringLiteral("missing.json"))}),
         {},
         1,
         "cannot read"},
        {{QStringLiteral("inspect")}, {}, 2, "inspect takes one file"},
        {{QStringLiteral("inspect"), path(QStringLiteral("missing.exe"))}, {}, 1, "cannot read"},
        {{QStringLiteral("inspect"), launcher}, {}, 1, "carries no launcher configuration"},
        {{QStringLiteral("string"), QStringLiteral("encrypt")},
         {},
         2,
         "either --key NAME or --password TEXT"},
        {{QStringLiteral("string"), QStringLiteral("encrypt"), QStringLiteral("--key"),
          QStringLiteral("GateKey")},
         {},
         2,
         "--key takes"},
        {{QStringLiteral("string"), QStringLiteral("decrypt"), QStringLiteral("--key"),
          QStringLiteral("MasterKey")},
         "not base64!",
         1,
         "standard input is not Base64 text"},
        {{QStringLiteral("string"), QStringLiteral("rot13"), QStringLiteral("--key"),
          QStringLiteral("MasterKey")},
         {},
         2,
         "unknown action rot13"},
        {{QStringLiteral("env"), QStringLiteral("decode"), launcher}, {}, 1, "signature"},
        {{QStringLiteral("env"), QStringLiteral("encode"), QStringLiteral("--json"), good},
         {},
         2,
         "--output is required"},
        {{QStringLiteral("launch-record"), QStringLiteral("decode"), QStringLiteral("c2hvcnQ=")},
         {},
         1,
         "not a 764-byte launch record"},
        {{QStringLiteral("launch-record"), QStringLiteral("decode"), QStringLiteral("***")},
         {},
         1,
         "is not Base64 text"},
        {{QStringLiteral("gate"), QStringLiteral("header"), QStringLiteral("decode"),
          QStringLiteral("ab*d")},
         {},
         1,
         "not in the gate alphabet"},
        {{QStringLiteral("gate"), QStringLiteral("header"), QStringLiteral("encode"),
          QStringLiteral("--recog"), QStringLiteral("1"), QStringLiteral("--ident"),
          QStringLiteral("70000")},
         {},
         2,
         "--ident takes a whole number from 0 to 65535"},
        {{QStringLiteral("gate"), QStringLiteral("header"), QStringLiteral("encode"),
          QStringLiteral("--recog"), QStringLiteral("1")},
         {},
         2,
         "--ident is required"},
        {{QStringLiteral("cache"), QStringLiteral("decode"), launcher},
         {},
         1,
         "does not decipher to a server list"},
        // Bytes from the input are escaped, so the message stays one line.
        {{QStringLiteral("gate"), QStringLiteral("header"), QStringLiteral("decode"),
          QStringLiteral("ab\nd")},
         {},
         1,
         "the header text has '\\n'"},
        {{QStringLiteral("skin"), QStringLiteral("decompile"),
          file(QStringLiteral("name.bin"), QByteArray("TPF0\x05TForm\x03"
                                                      "a\nb\x00\x00",
                                                      16))},
         {},
         1,
         "the component \"a\\nb\" is no name"},
        {{QStringLiteral("skin"), QStringLiteral("decompile"),
          file(QStringLiteral("tail.bin"), QByteArray("TPF0\x05TForm\x01"
                                                      "F\x00\x00\r\n",
                                                      16))},
         {},
         1,
         "has 2 bytes after its root component"},
        {{QStringLiteral("skin"), QStringLiteral("compile"),
          file(QStringLiteral("type.txt"), "object F: TForm\n  Width = 5\n  P = !5 'abc'\n"
                                           "  ClientWidth = 5\nend\n"),
          QStringLiteral("--output"), path(QStringLiteral("type.bin"))},
         {},
         1,
         "line 3: a string does not fit value type 5"},
        {{QStringLiteral("skin"), QStringLiteral("compile"),
          file(QStringLiteral("control.txt"), "object F: TForm\n  Width = \x01\r\nend\n"),
          QStringLiteral("--output"), path(QStringLiteral("control.bin"))},
         {},
         1,
         "line 2: unexpected \"\\x01\""},
        {{QStringLiteral("skin"), QStringLiteral("render"), QStringLiteral("--skin"),
          file(QStringLiteral("flat.bin"), skinStream("object F: TMainForm\n  Width = 300\n"
                                                      "  Height = -4\nend\n")),
          QStringLiteral("--output"), path(QStringLiteral("flat.png"))},
         {},
         1,
         "the skin's window F has no area (300 by 0 pixels)"},
    };
    // EXPECT is used throughout, so one failing case does not keep the others from running; the
    // joined arguments tell which one it was.
    for (const auto& c : cases) {
        const ToolRun run = runTool(c.arguments, c.input);
        const QString described = c.arguments.join(QLatin1Char(' '));
        EXPECT_EQ(run.exitCode, c.exitCode) << described.toStdString();
        // Trimming keeps the final line break from counting as another line. Even empty output
        // splits into one empty element, so constFirst always has something to return.
        const QList<QByteArray> lines = run.err.trimmed().split('\n');
        EXPECT_TRUE(lines.constFirst().contains(c.says))
            << described.toStdString() << " said: " << run.err.constData();
        // Failures with code 1 say what is wrong in a single line. Code 2 adds the usage text, but
        // only after the message, which must be in the first line.
        if (c.exitCode == 1)
            EXPECT_EQ(lines.size(), 1) << described.toStdString();
        else
            EXPECT_TRUE(run.err.contains("usage: launcher-tool")) << described.toStdString();
        // Nothing may reach standard output on failure, so a caller that pipes it never takes an
        // error for a result.
        EXPECT_TRUE(run.out.isEmpty()) << described.toStdString();
    }
}

TEST_F(LauncherToolTest, TheLauncherReadsBackTheSkinThatPackStored) {
    // Unlike the packing test above, which stores a made-up stream, this one uses a real component
    // stream with text outside ASCII.
    const QByteArray stream = ui::writeComponentStream(testsupport::checked(ui::componentFromText(
        QStringLiteral("object MainForm: TMainForm\n  Caption = '皮肤'\nend\n"), QString())));
    const QString skin = file(QStringLiteral("skin.bin"), stream);
    const QString launcher = file(QStringLiteral("plain.exe"), QByteArray(3000, 'L'));
    const ToolRun pack = runTool(
        {QStringLiteral("pack"), QStringLiteral("--launcher"), launcher, QStringLiteral("--config"),
         file(QStringLiteral("c.json"), kMinimalConfig), QStringLiteral("--skin"), skin,
         QStringLiteral("--output"), path(QStringLiteral("skinned.exe"))});
    ASSERT_EQ(pack.exitCode, 0) << pack.err.constData();
    // One library call does what the packing test does by hand: it finds the skin in the packed
    // file, deciphers it and unpacks it to the original bytes.
    const auto read = ui::readSkinData(path(QStringLiteral("skinned.exe")), m_keys);
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    EXPECT_EQ(*read, stream);

    // A launcher without skin, and a damaged one, are errors rather than crashes.
    EXPECT_FALSE(ui::readSkinData(launcher, m_keys).ok());
    // 78 9c is a valid zlib header, so the failure has to come from the data behind it. Empty
    // input counts as an error too, not as an empty skin.
    EXPECT_FALSE(ui::inflateZlib(QByteArray("\x78\x9c garbage")).ok());
    EXPECT_FALSE(ui::inflateZlib(QByteArray()).ok());
}
