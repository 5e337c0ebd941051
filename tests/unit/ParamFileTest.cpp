/*
 * Checks the file that passes launch parameters on as JSON. An ordered list of members is rendered
 * to JSON text, converted to UTF-8, encrypted with XXTEA and written behind an eight-byte
 * signature; reading goes the other way and refuses a file without that signature. The tests also
 * cover who may read the file and what the run log reveals about it. The key comes from the
 * compiled-in settings and must be the same for writing and reading.
 */
#include "launch/ParamFile.h"

#include "config/BuildSettings.h"
#include "launch/Xxtea.h"
#include "runlog/RunLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace launch;

namespace {
QByteArray paramKey() {
    return config::BuildSettings::compiledIn().ParamFileKey;
}
} // namespace

TEST(ParamFile, JsonEscapesOnlyQuoteBackslashAndZero) {
    const struct {
        QString value;
        QString rendered;
    } cases[] = {
        {QStringLiteral("plain"), QStringLiteral(R"("plain")")},
        {QStringLiteral(R"(a"b\c)"), QStringLiteral(R"("a\"b\\c")")},
        {QStringLiteral("a/b\tc\nd"), QStringLiteral("\"a/b\tc\nd\"")},
        {QString(QChar(0)) + QStringLiteral("z"), QStringLiteral(R"("\u0000z")")},
        {QStringLiteral("玩家"), QStringLiteral(R"("玩家")")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(renderEnvJson({{QStringLiteral("k"), c.value}}),
                  QStringLiteral("{\"k\":") + c.rendered + QLatin1Char('}'));
    // Numbers are written without quotes, a null string becomes "" and not null, and the members
    // keep the order of the list, with no spaces between them.
    EXPECT_EQ(renderEnvJson({{QStringLiteral("channel"), 12},
                             {QStringLiteral("gm"), -1},
                             {QStringLiteral("token"), QString()}}),
              QStringLiteral(R"({"channel":12,"gm":-1,"token":""})"));
}

TEST(ParamFile, WritesSignatureAndCiphertextThatReadsBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("env.json"));
    // The quotes and Chinese characters in the name make the round trip depend on both the
    // escaping and the UTF-8 conversion.
    const EnvObject object = {{QStringLiteral("channel"), 5},
                              {QStringLiteral("user_name"), QStringLiteral("玩家\"1\"")},
                              {QStringLiteral("oper_mode"), 1}};
    ASSERT_TRUE(WriteParamFile(path, object, paramKey()).ok());

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    ASSERT_TRUE(content.startsWith("4meJnPyl"));
    const QByteArray json = renderEnvJson(object).toUtf8();
    // The signature takes bytes 0 to 7, so the ciphertext starts at byte 8.
    EXPECT_EQ(content.mid(8), XxteaEncrypt(json, paramKey()));

    const auto text = ReadParamFile(path, paramKey());
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(*text, QString::fromUtf8(json));
    // Qt's own parser reads the text here, which shows that the escaped quotes are valid JSON and
    // not just something ReadParamFile accepts.
    EXPECT_EQ(QJsonDocument::fromJson(text->toUtf8()).object()[u"user_name"].toString(),
              QStringLiteral("玩家\"1\""));
}

#ifndef Q_OS_WIN
// It carries the session token: other users of the machine cannot read it,
// whether it is new or was left readable before.
TEST(ParamFile, IsThePlayersAlone) {
    QTemporaryDir dir;
    const QString fresh = dir.filePath(QStringLiteral("env.json"));
    const QString earlier = dir.filePath(QStringLiteral("earlier/env.json"));
    QDir().mkpath(dir.filePath(QStringLiteral("earlier")));
    {
        // The inner block closes this file before WriteParamFile replaces its content. It is left
        // readable for group and others, so the write has to tighten the permissions of an
        // existing file as well.
        QFile left(earlier);
        ASSERT_TRUE(left.open(QIODevice::WriteOnly));
        ASSERT_TRUE(left.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                        QFile::ReadOther));
    }
    for (const QString& path : {fresh, earlier}) {
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(
            WriteParamFile(path, {{QStringLiteral("token"), QStringLiteral("t")}}, paramKey())
                .ok());
        // Qt keeps one hex digit each for owner, current user, group and others. The mask 0x0777
        // drops the owner digit, and 0x0600 means that the user may read and write and nobody else
        // may do anything.
        EXPECT_EQ(QFileInfo(path).permissions() & 0x0777, 0x0600);
    }
}
#endif

TEST(ParamFile, LogNeverShowsTheSecrets) {
    QTemporaryDir dir;
    const QString logPath = dir.filePath(QStringLiteral("run.log"));
    // The log is one shared instance, so the file must be attached before the write that is to be
    // logged, and flushed before it is read.
    runlog::RunLog::instance().attachFile(logPath);
    const EnvObject object = {{QStringLiteral("token"), QStringLiteral("TOKEN-SECRET")},
                              {QStringLiteral("ext_token"), QStringLiteral("EXT-SECRET")},
                              {QStringLiteral("signkey"), QStringLiteral("SIGN-SECRET")},
                              {QStringLiteral("sdkAppkey"), QStringLiteral("SDK-SECRET")},
                              {QStringLiteral("user_name"), QStringLiteral("visible-name")}};
    ASSERT_TRUE(WriteParamFile(dir.filePath(QStringLiteral("env.json")), object, paramKey()).ok());
    runlog::RunLog::instance().flush();

    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("visible-name"));
    EXPECT_TRUE(text.contains(R"("token":"******")"));
    // These two entries prove that the encoding and encryption steps were logged at all. Without
    // them the search for secrets below could succeed on a log that merely lacks those steps.
    EXPECT_TRUE(text.contains("UTF8Encode("));
    EXPECT_TRUE(text.contains("Encrypt("));
    for (const char* secret : {"SECRET", "5345435245" /* "SECRE" in the hex dump */})
        EXPECT_FALSE(text.contains(secret)) << secret;
}

TEST(ParamFile, ReadingRefusesForeignFiles) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("env.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The first eight bytes of this plain JSON differ from the signature, so reading stops with an
    // error that names it.
    file.write("{\"plain\":\"json\"}");
    file.close();
    const auto text = ReadParamFile(path, paramKey());
    ASSERT_FALSE(text.ok());
    EXPECT_TRUE(text.error().contains(QLatin1String("signature")));
    EXPECT_FALSE(ReadParamFile(dir.filePath(QStringLiteral("none.json")), paramKey()).ok());
}
