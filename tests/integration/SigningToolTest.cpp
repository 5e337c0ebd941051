// The operator's steps with launcher-tool: make a key, pack its public half,
// digest and sign the updates, and check them as a keyed launcher would.
#include "config/AppendedConfig.h"
#include "config/BuildSettings.h"
#include "crypto/Ed25519.h"
#include "peers/FakePackageServer.h"
#include "support/Files.h"
#include "support/ToolRunner.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class SigningToolTest : public ::testing::Test {
protected:
    // Runs the built tool as a separate process, so the tests see just what an operator sees: exit
    // code, standard output and standard error.
    testsupport::ToolRun tool(const QStringList& arguments) {
        return testsupport::runProgram(QStringLiteral(LAUNCHER_TOOL), arguments);
    }
    // Writing the same name again replaces the earlier contents; the table tests below use this to
    // feed one path with a new document per row. EXPECT is used in these helpers because ASSERT
    // works only in functions that return void.
    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(testsupport::writeFileBytes(path, bytes));
        return path;
    }
    // The private key goes to the named file, while the public half is printed in Base64 on
    // standard output. Trimming removes the line end, so the result can be passed on as an
    // argument.
    QString newKey(const QString& name) {
        const auto made = tool({u"key"_s, u"new"_s, u"--out"_s, dir.filePath(name)});
        EXPECT_EQ(made.exitCode, 0) << made.err.constData();
        return QString::fromLatin1(made.out.trimmed());
    }
    // The digest command prints a JSON object; the tests read SHA256, Size and MD5 from it.
    QJsonObject digestOf(const QString& path) {
        const auto digest = tool({u"digest"_s, path});
        EXPECT_EQ(digest.exitCode, 0) << digest.err.constData();
        return digest.json();
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(SigningToolTest, TheKeyIsTheOwnersAloneAndItsPublicHalfTravelsInThePackedLauncher) {
    const QString publicKey = newKey(u"key.pem"_s);
    // An Ed25519 public key is 32 bytes, which Base64 writes as 44 characters.
    EXPECT_EQ(QByteArray::fromBase64(publicKey.toLatin1()).size(), 32);
#ifndef Q_OS_WIN // there the user's folder's inherited access list guards it
    // Qt reports the owner's rights twice, as owner bits (0x7000) and as user bits (0x0700). The
    // mask drops the first group and keeps user, group and others, so 0x0600 means that the user
    // may read and write and nobody else has any right.
    EXPECT_EQ(QFileInfo(dir.filePath(u"key.pem"_s)).permissions() & 0x0777, 0x0600);
#endif
    // The public half can be derived again from the private file, so losing the first printout
    // costs nothing.
    const auto again = tool({u"key"_s, u"public"_s, u"--key"_s, dir.filePath(u"key.pem"_s)});
    EXPECT_EQ(QString::fromLatin1(again.out.trimmed()), publicKey);
    // Replacing a key would leave launchers packed with the old public half unable to accept new
    // signatures, so an existing file must make the command fail.
    const auto overwrite = tool({u"key"_s, u"new"_s, u"--out"_s, dir.filePath(u"key.pem"_s)});
    EXPECT_EQ(overwrite.exitCode, 1);
    EXPECT_TRUE(overwrite.err.contains("exists already"));

    const QString config =
        file(u"config.json"_s, R"({"sTitle":"签名","sAppName":"Demo","ServerListURL":"local"})");
    // The packer is given 5000 filler bytes, so these tests need no real launcher program.
    const QString image = file(u"in.exe"_s, QByteArray(5000, '\x7f'));
    // The skin starts with the TPF0 signature and two names, each preceded by its length: 9 for
    // TMainForm and 8 for MainForm. Zero bytes follow.
    const QString skin =
        file(u"skin.bin"_s, QByteArray("TPF0\x09TMainForm\x08MainForm") + QByteArray(300, '\0'));
    for (const bool keyed : {true, false}) {
        SCOPED_TRACE(keyed ? "keyed" : "keyless");
        const QString out = dir.filePath(keyed ? u"keyed.exe"_s : u"keyless.exe"_s);
        QStringList pack{u"pack"_s, u"--launcher"_s, image, u"--config"_s, config, u"--skin"_s,
                         skin,      u"--output"_s,   out};
        // The option is added only for the keyed round. The rest of the command is the same, so a
        // difference in the results can come only from the key.
        if (keyed)
            pack << u"--update-key"_s << publicKey;
        ASSERT_EQ(tool(pack).exitCode, 0);
        const auto inspect = tool({u"inspect"_s, out});
        ASSERT_EQ(inspect.exitCode, 0) << inspect.err.constData();
        // For the keyless launcher toString yields an empty string, which equals the default
        // QString.
        EXPECT_EQ(inspect.json()[u"updateKey"].toString(), keyed ? publicKey : QString());
        EXPECT_EQ(inspect.json()[u"config"][u"sTitle"].toString(), u"签名"_s);
        config::KeyRing keys(config::BuildSettings::compiledIn());
        // Reads the packed file again through the configuration class itself, not through the
        // tool. The outer result tells whether reading worked, the inner one whether a key is
        // present, so a keyless launcher is a successful read without a value.
        const auto carried = config::AppendedConfig(out, keys).ReadUpdateKey();
        ASSERT_TRUE(carried);
        EXPECT_EQ(carried->has_value(), keyed);
    }
    // AAAA is valid Base64 but decodes to 3 bytes, so it is the length check that must refuse it.
    const auto badKey = tool({u"pack"_s, u"--launcher"_s, image, u"--config"_s, config,
                              u"--update-key"_s, u"AAAA"_s, u"--output"_s, dir.filePath(u"x"_s)});
    EXPECT_EQ(badKey.exitCode, 1);
    EXPECT_TRUE(badKey.err.contains("32 bytes")) << badKey.err.constData();
}

// The Serial floor travels in the launcher beside the key and shows in inspect.
TEST_F(SigningToolTest, TheSerialFloorIsPackedBesideTheKey) {
    const QString publicKey = newKey(u"key.pem"_s);
    const QString config =
        file(u"config.json"_s, R"({"sTitle":"签名","sAppName":"Demo","ServerListURL":"local"})");
    const QString image = file(u"in.exe"_s, QByteArray(5000, '\x7f'));
    // The part of the command common to all rows; each row adds its own options and output path.
    const QStringList pack{u"pack"_s, u"--launcher"_s, image, u"--config"_s, config};
    struct Case {
        const char* name;
        QStringList options;
        int exitCode;
        // Not looked at in rows that expect a failure, which is why those leave it empty.
        QJsonValue shown; // "updateSerial" of inspect
    };
    // Inspect tells two cases apart: a keyed launcher without a floor shows 0, a keyless one shows
    // null. A floor that has no key, is negative or is no number ends with exit code 2, unlike the
    // 1 for a key of the wrong length in the test above.
    const Case cases[] = {
        {"keyed with a floor", {u"--update-key"_s, publicKey, u"--update-serial"_s, u"3"_s}, 0, 3},
        {"keyed without one", {u"--update-key"_s, publicKey}, 0, 0},
        {"keyless", {}, 0, QJsonValue::Null},
        {"a floor without a key", {u"--update-serial"_s, u"3"_s}, 2, {}},
        {"a negative floor", {u"--update-key"_s, publicKey, u"--update-serial"_s, u"-1"_s}, 2, {}},
        {"no number", {u"--update-key"_s, publicKey, u"--update-serial"_s, u"three"_s}, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = dir.filePath(QString::fromLatin1(c.name));
        const auto packed = tool(pack + c.options + QStringList{u"--output"_s, out});
        ASSERT_EQ(packed.exitCode, c.exitCode) << packed.err.constData();
        if (c.exitCode != 0) {
            // A refused command must not leave an output file that could be taken for a packed
            // launcher.
            EXPECT_FALSE(QFileInfo::exists(out));
            continue;
        }
        const auto inspect = tool({u"inspect"_s, out});
        ASSERT_EQ(inspect.exitCode, 0) << inspect.err.constData();
        EXPECT_EQ(inspect.json()[u"updateSerial"], c.shown) << inspect.out.constData();
        EXPECT_EQ(inspect.json()[u"config"][u"sTitle"].toString(), u"签名"_s);
    }
}

// The operator is told before publishing what every keyed launcher would refuse
// at once, and warned about a document that would never expire.
TEST_F(SigningToolTest, SigningRefusesAPastExpiryAndWarnsWithoutOne) {
    const QString privateKey = dir.filePath(u"key.pem"_s);
    // Only the private file is needed for signing, so the returned public half is not kept.
    newKey(u"key.pem"_s);
    struct Case {
        const char* name;
        QByteArray text;
        int exitCode;
        const char* error; // in standard error; empty: nothing there
    };
    const Case cases[] = {
        {"expires next century", R"({"Serial":1,"Expires":"2125-01-01T00:00:00Z"})", 0, ""},
        {"no expiry", R"({"Serial":1})", 0, "has no \"Expires\""},
        {"expired", R"({"Serial":1,"Expires":"2001-01-01T00:00:00Z"})", 1, "not in the future"},
        {"no time", R"({"Serial":1,"Expires":"soon"})", 1, "RFC 3339"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString in = file(u"updates.json"_s, c.text);
        const auto run = tool({u"sign"_s, u"updates"_s, u"--key"_s, privateKey, u"--in"_s, in});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.constData();
        // The signed document goes to standard output, so a refusal must leave that empty.
        // Otherwise a redirected command would still produce something to publish. The missing
        // expiry is only a warning: exit code 0, output present, and the text in standard error.
        EXPECT_EQ(run.out.isEmpty(), c.exitCode != 0);
        // Every text contains the empty one, so contains() would prove nothing for this row; the
        // absence of any message is checked instead.
        if (*c.error == '\0') {
            EXPECT_TRUE(run.err.isEmpty()) << run.err.constData();
        } else {
            EXPECT_TRUE(run.err.contains(c.error)) << run.err.constData();
        }
    }
}

// `update run` checks a document as a launcher packed with the same key and
// floor would, the expiry included.
TEST_F(SigningToolTest, UpdateRunChecksTheSerialFloorAndTheExpiryAsAPackedLauncherWould) {
    peers::FakePackageServer server;
    server.serveFile(u"/good.dll"_s, "signed bytes");
    const QString privateKey = dir.filePath(u"key.pem"_s);
    const QString publicKey = newKey(u"key.pem"_s);
    // Both sides use the same bytes, so the download matches its digest and only the Serial or the
    // expiry can decide a row.
    const QString digest =
        digestOf(file(u"good.dll"_s, "signed bytes")).value(u"SHA256"_s).toString();
    // Signed here: the tool would not sign an expired document.
    const auto member = [&](int serial, const QString& expires) {
        const QByteArray text =
            uR"({"Serial":%1,"Expires":"%2","UpdateItems":[{"Url":"%3","FileName":"good.dll",)"
            uR"("SHA256":"%4","DownType":"dtSystem"}]})"_s.arg(serial)
                .arg(expires, server.url(u"/good.dll"_s), digest)
                .toUtf8();
        const auto signature = crypto::ed25519::sign(testsupport::readFileBytes(privateKey), text);
        EXPECT_TRUE(signature);
        return QJsonDocument(
                   QJsonObject{{u"signed"_s, QString::fromUtf8(text)},
                               {u"signature"_s, QString::fromLatin1(signature->toBase64())}})
            .toJson();
    };
    const QString future = u"2125-01-01T00:00:00Z"_s;
    struct Case {
        const char* name;
        QByteArray items;
        QStringList floor;
        int exitCode;
        const char* error;
    };
    // The floor itself is allowed: Serial 3 passes a floor of 3, and 2 does not. Serial 2 passes
    // again when no floor is given. The expired row uses Serial 5, well above its floor, so that
    // the expiry alone can refuse it.
    const Case cases[] = {
        {"at the floor", member(3, future), {u"--update-serial"_s, u"3"_s}, 0, ""},
        {"below the floor",
         member(2, future),
         {u"--update-serial"_s, u"3"_s},
         1,
         "Serial 2 is below 3"},
        {"no floor given", member(2, future), {}, 0, ""},
        {"expired",
         member(5, u"2001-01-01T00:00:00Z"_s),
         {u"--update-serial"_s, u"3"_s},
         1,
         "expired at 2001-01-01T00:00:00Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own home folder, so a file installed by an earlier row cannot make a
        // later check pass or fail.
        const QString home = dir.filePath(QString::fromLatin1(c.name));
        QDir().mkpath(home);
        const auto run =
            tool(QStringList{u"update"_s, u"run"_s, u"--items"_s, file(u"items.json"_s, c.items),
                             u"--home"_s, home, u"--category"_s, u"system"_s, u"--update-key"_s,
                             publicKey} +
                 c.floor);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.constData();
        EXPECT_EQ(QFileInfo::exists(home + u"/good.dll"_s), c.exitCode == 0);
        // For rows with an empty error text this holds whatever was printed; there the exit code
        // and the installed file carry the test.
        EXPECT_TRUE(run.err.contains(c.error)) << run.err.constData();
    }
    // The items file is the one left by the last row. Exit code 2 instead of 1 shows that the
    // options are refused as such, not the expired document.
    const auto floorWithoutKey =
        tool({u"update"_s, u"run"_s, u"--items"_s, dir.filePath(u"items.json"_s), u"--home"_s,
              dir.path(), u"--category"_s, u"system"_s, u"--update-serial"_s, u"3"_s});
    EXPECT_EQ(floorWithoutKey.exitCode, 2) << floorWithoutKey.err.constData();
}

// What `update run --update-key` installs: the signed file, not a swapped
// one nor one of another size, and nothing of a document the key did not sign.
TEST_F(SigningToolTest, UpdateRunWithTheKeyInstallsOnlyWhatWasSigned) {
    peers::FakePackageServer server;
    const QString privateKey = dir.filePath(u"key.pem"_s);
    const QString publicKey = newKey(u"key.pem"_s);
    // A valid key that did not sign the document, so the refusal comes from the signature and not
    // from a malformed key.
    const QString otherKey = newKey(u"other.pem"_s);
    const QString signedDll = file(u"good.dll"_s, "signed bytes");
    server.serveFile(u"/good.dll"_s, "signed bytes");
    server.serveFile(u"/swapped.dll"_s, "other bytes");
    // This file begins with the signed 12 bytes but is 27 long, so a check of its beginning alone
    // would not notice the difference.
    server.serveFile(u"/grown.dll"_s, "signed bytes, and then some");
    const QJsonObject digest = digestOf(signedDll);
    EXPECT_EQ(digest[u"Size"].toInteger(), 12);
    EXPECT_EQ(digest[u"MD5"].toString().size(), 32);
    // All three items carry the digest of good.dll. The swapped one has no Size, which leaves the
    // digest to catch it, while the grown one has Size 12 and must fail on that. The first arg
    // call fills %1 to %4 at once, and the second puts the size in both places of %5.
    const QString updates =
        file(u"updates.json"_s, uR"({"Serial":4,"UpdateItems":[
              {"Url":"%1","FileName":"good.dll","SHA256":"%4","Size":%5,"DownType":"dtSystem"},
              {"Url":"%2","FileName":"swapped.dll","SHA256":"%4","DownType":"dtSystem"},
              {"Url":"%3","FileName":"grown.dll","SHA256":"%4","Size":%5,"DownType":"dtSystem"}]})"_s
                                    .arg(server.url(u"/good.dll"_s), server.url(u"/swapped.dll"_s),
                                         server.url(u"/grown.dll"_s), digest[u"SHA256"].toString())
                                    .arg(digest[u"Size"].toInteger())
                                    .toUtf8());
    const auto signedMember =
        tool({u"sign"_s, u"updates"_s, u"--key"_s, privateKey, u"--in"_s, updates});
    ASSERT_EQ(signedMember.exitCode, 0) << signedMember.err.constData();
    // What the sign command prints is used unchanged as the items file of the update run.
    const QString items = file(u"items.json"_s, signedMember.out);

    struct Case {
        const char* name;
        QString key;
        int exitCode;
        bool goodInstalled;
    };
    // The swapped file fails its digest, so even the operator's key ends with exit code 1.
    const Case cases[] = {{"the operator's key", publicKey, 1, true},
                          {"another key", otherKey, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString home = dir.filePath(QString::fromLatin1(c.name));
        QDir().mkpath(home);
        const auto run = tool({u"update"_s, u"run"_s, u"--items"_s, items, u"--home"_s, home,
                               u"--category"_s, u"system"_s, u"--update-key"_s, c.key});
        // Both rows end with 1, so the exit code cannot tell them apart. The files in the home
        // folder and the messages below show whether single files or the whole document were
        // refused.
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.constData();
        EXPECT_EQ(QFileInfo::exists(home + u"/good.dll"_s), c.goodInstalled);
        EXPECT_FALSE(QFileInfo::exists(home + u"/swapped.dll"_s));
        EXPECT_FALSE(QFileInfo::exists(home + u"/grown.dll"_s));
        if (c.goodInstalled) {
            EXPECT_TRUE(run.out.contains(R"("event":"signed","serial":4)")) << run.out.constData();
            // One bad file does not stop the run: good.dll is installed, and both failures are
            // listed in the order of the document.
            EXPECT_TRUE(run.out.contains(R"("files":["swapped.dll","grown.dll"])"))
                << run.out.constData();
            EXPECT_TRUE(run.out.contains("更新失败：swapped.dll（文件校验不符）"));
            // Refused for its size before a byte of it was kept, not for its digest after.
            EXPECT_TRUE(run.out.contains("更新失败：grown.dll")) << run.out.constData();
            EXPECT_FALSE(run.out.contains("更新失败：grown.dll（文件校验不符）"));
        } else {
            // With the wrong key the document fails as a whole, so even good.dll, whose bytes are
            // right, is not installed.
            EXPECT_TRUE(run.err.contains("the signature does not match")) << run.err.constData();
        }
    }
}
