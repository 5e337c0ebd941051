#include "catalogue/SignedUpdates.h"

#include "catalogue/ServerConfiguration.h"
#include "crypto/Ed25519.h"
#include "crypto/Sha256.h"
#include "support/Checked.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

using catalogue::readUpdatesMember;
using catalogue::UpdateTrust;

// Made with the openssl command, independently of our code:
//   openssl genpkey -algorithm ed25519 -out key.pem
//   openssl pkey -in key.pem -pubout -outform DER | tail -c 32 | base64
//   openssl pkeyutl -sign -inkey key.pem -rawin -in text.json | base64 -w0
const QByteArray kTestPublicKey =
    QByteArray::fromBase64("Wjvk+g6HzspdFGUwKSdllKtP+Knv6FSHkeESSst0ahE=");
const QByteArray kOtherPublicKey =
    QByteArray::fromBase64("5Fvyqi+beu4OED2oan/rUVMsDduWnIAPRKKlgLx63xU=");
const QString kSignedText = QStringLiteral(
    R"({"Serial":7,"UpdateItems":[{"Name":"patch","Url":"http://127.0.0.1/p.dat",)"
    R"("Code":"00112233445566778899AABBCCDDEEFF",)"
    R"("SHA256":"9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08",)"
    R"("FileName":"p.dat","Path":"data","DownType":"dtSystem"}],)"
    R"("Packages":{"mod_fgvq.zip":"2c26b46b68ffc68ff99b453c1d30413413422d706483bfa0f98a5e886266e7ae"}})");
const QString kSignature = QStringLiteral("QYOJwwKT7GGA6CGyqawG+2FgIKkSJ/9bPKmgfDjQ1tdR7ct3nEirAgb9"
                                          "QzV/s/uaNWW/moeyXGW6Q7dew93TDg==");

QJsonObject signedMember(const QString& text = kSignedText, const QString& signature = kSignature) {
    return {{QStringLiteral("signed"), text}, {QStringLiteral("signature"), signature}};
}

QString flippedBase64(const QString& base64, int index) {
    QByteArray bytes = QByteArray::fromBase64(base64.toLatin1());
    bytes[index] = static_cast<char>(bytes[index] ^ 0x01);
    return QString::fromLatin1(bytes.toBase64());
}

// RFC 8032, section 7.1, test 1: a key as OpenSSL writes it (PKCS #8) from its seed.
const QByteArray kRfcSeed =
    QByteArray::fromHex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");
QByteArray rfcPrivateKeyPem() {
    const QByteArray der = QByteArray::fromHex("302e020100300506032b657004220420") + kRfcSeed;
    return "-----BEGIN PRIVATE KEY-----\n" + der.toBase64() + "\n-----END PRIVATE KEY-----\n";
}

} // namespace

TEST(Ed25519Test, ReproducesTheRfcVectorAndVerifiesOnlyWhatWasSigned) {
    const auto publicKey = crypto::ed25519::publicKeyOf(rfcPrivateKeyPem());
    ASSERT_TRUE(publicKey) << publicKey.error().toStdString();
    EXPECT_EQ(publicKey->toHex(),
              "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
    const auto signature = crypto::ed25519::sign(rfcPrivateKeyPem(), QByteArray());
    ASSERT_TRUE(signature);
    EXPECT_EQ(signature->toHex(),
              "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e06522490155"
              "5fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b");
    EXPECT_TRUE(crypto::ed25519::verify(*publicKey, QByteArray(), *signature));
    EXPECT_FALSE(crypto::ed25519::verify(*publicKey, QByteArrayView("x"), *signature));
    EXPECT_FALSE(crypto::ed25519::verify(publicKey->first(31), QByteArray(), *signature));
    EXPECT_FALSE(crypto::ed25519::verify(*publicKey, QByteArray(), signature->first(63)));

    const auto fresh = crypto::ed25519::generatePrivateKeyPem();
    ASSERT_TRUE(fresh);
    const auto freshPublic = crypto::ed25519::publicKeyOf(*fresh);
    ASSERT_TRUE(freshPublic);
    EXPECT_NE(*freshPublic, *publicKey);
    EXPECT_FALSE(crypto::ed25519::publicKeyOf("not a key"));
    EXPECT_FALSE(crypto::ed25519::publicKeyFromBase64(QStringLiteral("AAAA")));
}

TEST(SignedUpdatesTest, AKeyedLauncherTakesOnlyAValidSignatureAndANewEnoughSerial) {
    struct Case {
        const char* name;
        QJsonValue member;
        qint64 lowestSerial;
        const char* refusal; // empty: accepted
    };
    QString spoiledText = kSignedText;
    spoiledText.replace(QStringLiteral("p.dat"), QStringLiteral("q.dat"));
    const Case cases[] = {
        {"valid", signedMember(), 0, ""},
        {"same serial", signedMember(), 7, ""},
        {"lower serial", signedMember(), 8, "Serial 7 is below 8"},
        {"text changed", signedMember(spoiledText), 0, "the signature does not match"},
        {"signature changed", signedMember(kSignedText, flippedBase64(kSignature, 3)), 0,
         "the signature does not match"},
        {"signature not base64", signedMember(kSignedText, QStringLiteral("%%%")), 0,
         "the signature does not match"},
        {"unsigned", QJsonObject{{QStringLiteral("UpdateItems"), QJsonArray()}}, 0,
         "the updates are not signed"},
        {"signed is no string",
         QJsonObject{{QStringLiteral("signed"), 1}, {QStringLiteral("signature"), kSignature}}, 0,
         "must be strings"},
        {"not an object", QJsonValue(QStringLiteral("x")), 0, "not a JSON object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = readUpdatesMember(c.member, UpdateTrust{kTestPublicKey, c.lowestSerial});
        if (*c.refusal == '\0') {
            ASSERT_TRUE(read) << read.error().toStdString();
            EXPECT_EQ(read->serial, 7);
            EXPECT_EQ(
                read->downloads.packages.value(QStringLiteral("mod_fgvq.zip")).sha256,
                QStringLiteral("2c26b46b68ffc68ff99b453c1d30413413422d706483bfa0f98a5e886266e7ae"));
            EXPECT_FALSE(read->updates.contains(QStringLiteral("Serial")));
            EXPECT_EQ(read->updates[u"UpdateItems"].toArray().size(), 1);
        } else {
            ASSERT_FALSE(read);
            EXPECT_TRUE(read.error().contains(QLatin1String(c.refusal)))
                << read.error().toStdString();
        }
    }
    EXPECT_FALSE(readUpdatesMember(signedMember(), UpdateTrust{kOtherPublicKey, 0}));
}

namespace {

// A document signed here with the RFC key, for the members the vector above lacks.
QJsonObject signedByRfcKey(const QByteArray& text) {
    const auto signature = crypto::ed25519::sign(rfcPrivateKeyPem(), text);
    EXPECT_TRUE(signature);
    return {{QStringLiteral("signed"), QString::fromUtf8(text)},
            {QStringLiteral("signature"), QString::fromLatin1(signature->toBase64())}};
}

const QDateTime kNow = QDateTime::fromString(QStringLiteral("2030-06-01T00:00:00Z"), Qt::ISODate);

} // namespace

// A document that stays valid for ever, or an older one, could keep players
// on what an attacker chooses to serve.
TEST(SignedUpdatesTest, AKeyedLauncherRefusesAnExpiredDocumentAndOneBelowEitherFloor) {
    struct Case {
        const char* name;
        const char* members; // besides "Serial"
        qint64 serial, lowestSerial, packedSerial;
        const char* refusal; // empty: accepted
    };
    const Case cases[] = {
        {"no expiry", "", 5, 0, 3, ""},
        {"expires tomorrow", R"(,"Expires":"2030-06-02T00:00:00Z")", 5, 0, 3, ""},
        {"expires now", R"(,"Expires":"2030-06-01T00:00:00Z")", 5, 0, 3,
         "expired at 2030-06-01T00:00:00Z"},
        {"expired a second ago", R"(,"Expires":"2030-05-31T23:59:59Z")", 5, 0, 3,
         "expired at 2030-05-31T23:59:59Z"},
        {"an offset a second ahead", R"(,"Expires":"2030-06-01T08:00:01+08:00")", 5, 0, 3, ""},
        {"an offset already past", R"(,"Expires":"2030-06-01T07:59:59.5+08:00")", 5, 0, 3,
         "expired at 2030-05-31T23:59:59Z"},
        {"lower-case letters", R"(,"Expires":"2030-06-02t00:00:00z")", 5, 0, 3, ""},
        {"a date without a time", R"(,"Expires":"2030-06-02")", 5, 0, 3, "RFC 3339"},
        {"a time without an offset", R"(,"Expires":"2030-06-02T00:00:00")", 5, 0, 3, "RFC 3339"},
        {"a number", R"(,"Expires":1906243200)", 5, 0, 3, "RFC 3339"},
        {"below the packed floor", "", 2, 0, 3, "Serial 2 is below 3, the lowest this launcher"},
        {"at the packed floor", "", 3, 0, 3, ""},
        {"below the settings' floor", "", 4, 5, 3, "Serial 4 is below 5, the highest accepted"},
        {"settings forgotten, packed floor holds", "", 2, 0, 3, "Serial 2 is below 3"},
        {"expired and below a floor", R"(,"Expires":"2020-01-01T00:00:00Z")", 2, 0, 3,
         "Serial 2 is below 3"},
    };
    const QByteArray publicKey =
        testsupport::checked(crypto::ed25519::publicKeyOf(rfcPrivateKeyPem()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray text = QStringLiteral(R"({"Serial":%1%2})")
                                    .arg(c.serial)
                                    .arg(QLatin1String(c.members))
                                    .toUtf8();
        UpdateTrust trust{publicKey, c.lowestSerial, c.packedSerial};
        const auto read = readUpdatesMember(signedByRfcKey(text), trust, kNow);
        if (*c.refusal == '\0') {
            ASSERT_TRUE(read) << read.error().toStdString();
            EXPECT_EQ(read->serial, c.serial);
            EXPECT_FALSE(read->updates.contains(QStringLiteral("Expires")));
        } else {
            ASSERT_FALSE(read);
            EXPECT_TRUE(read.error().contains(QLatin1String(c.refusal)))
                << read.error().toStdString();
        }
    }
}

TEST(SignedUpdatesTest, ALauncherWhoseKeyCannotBeReadTakesNothing) {
    UpdateTrust unreadable;
    unreadable.keyUnreadable = true;
    EXPECT_TRUE(unreadable.required());
    const QJsonObject documents[] = {signedMember(), signedByRfcKey(R"({"Serial":9})"),
                                     QJsonObject{{QStringLiteral("UpdateItems"), QJsonArray()}}};
    for (const QJsonObject& document : documents) {
        const auto read = readUpdatesMember(document, unreadable, kNow);
        ASSERT_FALSE(read);
        EXPECT_TRUE(read.error().contains(QStringLiteral("update key cannot be read")))
            << read.error().toStdString();
    }
}

TEST(SignedUpdatesTest, ALauncherWithoutAKeyReadsEitherFormAsToday) {
    const UpdateTrust none;
    const auto plain = readUpdatesMember(
        QJsonObject{{QStringLiteral("LoginVerURL"), QStringLiteral("http://x/l.exe")}}, none);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->signedForm);
    EXPECT_EQ(plain->updates[u"LoginVerURL"].toString(), QStringLiteral("http://x/l.exe"));
    // The signature is not its business: a spoiled one still reads.
    const auto signedForm =
        readUpdatesMember(signedMember(kSignedText, flippedBase64(kSignature, 0)), none);
    ASSERT_TRUE(signedForm);
    EXPECT_EQ(signedForm->updates[u"UpdateItems"].toArray().size(), 1);
    EXPECT_FALSE(signedForm->updates.contains(QStringLiteral("Packages")));
    // Nor is the expiry.
    const auto expired = readUpdatesMember(
        signedByRfcKey(R"({"Serial":1,"Expires":"2020-01-01T00:00:00Z","UpdateItems":[]})"), none,
        kNow);
    ASSERT_TRUE(expired) << expired.error().toStdString();
    EXPECT_EQ(expired->updates.keys(), QStringList{QStringLiteral("UpdateItems")});
}

TEST(SignedUpdatesTest, TheToolSignsOnlyWhatAKeyedLauncherCanUse) {
    const QByteArray pem = rfcPrivateKeyPem();
    const QByteArray publicKey = testsupport::checked(crypto::ed25519::publicKeyOf(pem));
    const auto member = catalogue::signUpdatesText(kSignedText.toUtf8(), pem);
    ASSERT_TRUE(member) << member.error().toStdString();
    EXPECT_EQ((*member)[u"signed"].toString(), kSignedText); // as it stands, not re-serialised
    EXPECT_TRUE(readUpdatesMember(*member, UpdateTrust{publicKey, 7}));
    EXPECT_TRUE(
        catalogue::signUpdatesText(R"({"Serial":1,"Expires":"2999-01-01T00:00:00Z"})", pem));

    const std::pair<const char*, QByteArray> refused[] = {
        {"whole number", R"({"UpdateItems":[]})"},
        {"whole number", R"({"Serial":1.5})"},
        {"whole number", R"({"Serial":-1})"},
        {"no \"SHA256\"", R"({"Serial":1,"UpdateItems":[{"Name":"a","Url":"http://x/a"}]})"},
        {"LoginVerSHA256", R"({"Serial":1,"LoginVerURL":"http://x/l.exe"})"},
        {"64 hex digits", R"({"Serial":1,"Packages":{"a.zip":"abc"}})"},
        {"not a JSON object", "[1]"},
        {"not UTF-8", "{\"Serial\":1,\"x\":\"\xff\"}"},
        {"RFC 3339", R"({"Serial":1,"Expires":"next week"})"},
        // Every keyed launcher would refuse it at once.
        {"not in the future", R"({"Serial":1,"Expires":"2020-01-01T00:00:00Z"})"},
    };
    for (const auto& [reason, text] : refused) {
        const auto signedText = catalogue::signUpdatesText(text, pem);
        ASSERT_FALSE(signedText) << text.constData();
        EXPECT_TRUE(signedText.error().contains(QString::fromUtf8(reason)))
            << signedText.error().toStdString();
    }
}

// The model takes the signed document as a whole or nothing of it.
TEST(SignedUpdatesTest, ARefusedDocumentLeavesNoUpdateItemsAndAnAcceptedOneItsDigests) {
    const auto modInfo = [](const QJsonObject& updates) {
        return QString::fromUtf8(
            QJsonDocument(QJsonObject{{QStringLiteral("resVer"), QStringLiteral("?v=1")},
                                      {QStringLiteral("updates"), updates}})
                .toJson());
    };
    QString gameType;
    catalogue::ServerConfiguration keyed;
    keyed.setUpdateTrust({kTestPublicKey, 0});
    ASSERT_TRUE(keyed.LoadModInfoFromJSONString(modInfo(signedMember()), gameType));
    ASSERT_EQ(keyed.UpdateItems().Count(), 1);
    EXPECT_EQ(keyed.UpdateItems().Items(0)->SHA256,
              QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"));
    EXPECT_EQ(keyed.AcceptedSerial(), std::optional<qint64>(7));
    EXPECT_EQ(keyed.signedDownloads().packages.size(), 1);

    keyed.Clear();
    keyed.setUpdateTrust({kTestPublicKey, 8});
    ASSERT_TRUE(keyed.LoadModInfoFromJSONString(modInfo(signedMember()), gameType));
    EXPECT_EQ(keyed.UpdateItems().Count(), 0);
    EXPECT_FALSE(keyed.AcceptedSerial());
    EXPECT_TRUE(keyed.signedDownloads().packages.isEmpty());
}

namespace {

// `text` signed with the RFC key, whatever it holds: what a launcher reads.
QJsonObject signedWithRfcKey(const QByteArray& text) {
    const QByteArray signature =
        testsupport::checked(crypto::ed25519::sign(rfcPrivateKeyPem(), text));
    return signedMember(QString::fromUtf8(text), QString::fromLatin1(signature.toBase64()));
}

const QString kDigestA = QStringLiteral("aa").repeated(32);
const QString kDigestB = QStringLiteral("bb").repeated(32);

} // namespace

// Sizes and the client's version document travel in the signed text; old
// documents, with a package's digest alone, read as before.
TEST(SignedUpdatesTest, SizesAndTheClientVersionDocumentAreSigned) {
    const QByteArray publicKey =
        testsupport::checked(crypto::ed25519::publicKeyOf(rfcPrivateKeyPem()));
    const QString text =
        QStringLiteral(
            R"({"Serial":3,"UpdateItems":[{"Name":"p","Url":"http://x/p","SHA256":"%1","Size":1234,)"
            R"("FileName":"p.dat"}],"LoginVerURL":"http://x/l.exe","LoginVerSHA256":"%1",)"
            R"("LoginVerSize":99,"Packages":{"mod_fgvq.zip":{"SHA256":"%2","Size":5000000000},)"
            R"("mod_fgvq_patch.zip":"%1"},"ClientVersion":{"SHA256":"%2","Version":"3.1"}})")
            .arg(kDigestA.toUpper(), kDigestB);
    const auto member = catalogue::signUpdatesText(text.toUtf8(), rfcPrivateKeyPem());
    ASSERT_TRUE(member) << member.error().toStdString();
    const auto read = readUpdatesMember(*member, UpdateTrust{publicKey, 0});
    ASSERT_TRUE(read) << read.error().toStdString();
    const auto& packages = read->downloads.packages;
    EXPECT_EQ(packages.value(QStringLiteral("mod_fgvq.zip")).sha256, kDigestB);
    EXPECT_EQ(packages.value(QStringLiteral("mod_fgvq.zip")).size, 5000000000);
    EXPECT_EQ(packages.value(QStringLiteral("mod_fgvq_patch.zip")).sha256, kDigestA);
    EXPECT_EQ(packages.value(QStringLiteral("mod_fgvq_patch.zip")).size, -1);
    ASSERT_TRUE(read->downloads.clientVersion);
    EXPECT_EQ(read->downloads.clientVersion->sha256, kDigestB);
    EXPECT_EQ(read->downloads.clientVersion->version, QStringLiteral("3.1"));
    EXPECT_FALSE(read->updates.contains(QStringLiteral("ClientVersion")));

    QString gameType;
    catalogue::ServerConfiguration keyed;
    keyed.setUpdateTrust({publicKey, 0});
    ASSERT_TRUE(keyed.LoadModInfoFromJSONString(
        QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("resVer"), QStringLiteral("1")},
                                                    {QStringLiteral("updates"), *member}})
                              .toJson()),
        gameType));
    ASSERT_EQ(keyed.UpdateItems().Count(), 1);
    EXPECT_EQ(keyed.UpdateItems().Items(0)->Size, 1234);
    EXPECT_EQ(keyed.LoginVerSize, 99);
    EXPECT_EQ(keyed.signedDownloads().packages.size(), 2);
    ASSERT_TRUE(keyed.signedDownloads().clientVersion);
    // Saved and read back, an item without a size stays without one.
    EXPECT_EQ(keyed.toJson()[u"UpdateItems"].toArray()[0].toObject()[u"Size"].toInteger(), 1234);
    catalogue::ServerConfiguration plain;
    EXPECT_FALSE(plain.toJson().contains(QStringLiteral("LoginVerSize")));
    ASSERT_TRUE(plain.LoadFromString(keyed.SaveToString()));
    EXPECT_EQ(plain.LoginVerSize, 99);
}

TEST(SignedUpdatesTest, AMalformedSizeOrClientVersionRefusesTheWholeDocument) {
    const QByteArray publicKey =
        testsupport::checked(crypto::ed25519::publicKeyOf(rfcPrivateKeyPem()));
    const struct {
        QString members;
        const char* refusal;
    } cases[] = {
        {QStringLiteral(R"("Packages":{"a.zip":{"SHA256":"%1","Size":-1}})"),
         "\"Size\" of package"},
        {QStringLiteral(R"("Packages":{"a.zip":{"SHA256":"%1","Size":"12"}})"),
         "\"Size\" of package"},
        {QStringLiteral(R"("Packages":{"a.zip":{"Size":12}})"), "64 hex digits"},
        {QStringLiteral(R"("ClientVersion":"%1")"), "must be an object"},
        {QStringLiteral(R"("ClientVersion":{})"), "neither"},
        {QStringLiteral(R"("ClientVersion":{"SHA256":"abc"})"), "64 hex digits"},
        {QStringLiteral(R"("ClientVersion":{"Version":true})"), "a text or a number"},
    };
    for (const auto& c : cases) {
        const QString members =
            c.members.contains(QLatin1String("%1")) ? c.members.arg(kDigestA) : c.members;
        SCOPED_TRACE(members.toStdString());
        const QByteArray text = QStringLiteral(R"({"Serial":1,%1})").arg(members).toUtf8();
        const auto read = readUpdatesMember(signedWithRfcKey(text), UpdateTrust{publicKey, 0});
        ASSERT_FALSE(read);
        EXPECT_TRUE(read.error().contains(QLatin1String(c.refusal))) << read.error().toStdString();
        // The tool refuses to sign it in the first place.
        EXPECT_FALSE(catalogue::signUpdatesText(text, rfcPrivateKeyPem()));
    }
    // What only the tool checks: a launcher would refuse these documents as
    // a whole later, or do without a misspelt member.
    const std::pair<const char*, QString> refusedByTheTool[] = {
        {"\"Size\" of update item 0",
         QStringLiteral(R"("UpdateItems":[{"SHA256":"%1","Size":1.5}])")},
        {"\"LoginVerSize\"", QStringLiteral(R"("LoginVerSize":-2)")},
        {"unknown member \"size\"",
         QStringLiteral(R"("Packages":{"a.zip":{"SHA256":"%1","size":1}})")},
        {"unknown member \"version\"",
         QStringLiteral(R"("ClientVersion":{"SHA256":"%1","version":"3"})")},
    };
    for (const auto& [reason, members] : refusedByTheTool) {
        const auto signedText = catalogue::signUpdatesText(
            QStringLiteral(R"({"Serial":1,%1})").arg(members.arg(kDigestA)).toUtf8(),
            rfcPrivateKeyPem());
        ASSERT_FALSE(signedText) << reason;
        EXPECT_TRUE(signedText.error().contains(QString::fromUtf8(reason)))
            << signedText.error().toStdString();
    }
}

TEST(SignedUpdatesTest, AClientVersionDocumentMatchesByDigestVersionOrBoth) {
    const QByteArray document = R"({"version": "3.1"})";
    const QString digest = crypto::sha256Hex(document);
    const struct {
        catalogue::SignedClientVersion named;
        QString read;
        bool matches;
    } cases[] = {
        {{digest, {}}, QStringLiteral("3.1"), true},
        {{kDigestA, {}}, QStringLiteral("3.1"), false},
        {{{}, QStringLiteral("3.1")}, QStringLiteral("3.1"), true},
        {{{}, QStringLiteral("3.2")}, QStringLiteral("3.1"), false},
        {{digest, QStringLiteral("3.1")}, QStringLiteral("3.1"), true},
        {{digest, QStringLiteral("3")}, QStringLiteral("3.1"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.named.matches(document, c.read), c.matches)
            << c.named.sha256.left(4).toStdString() << " " << c.named.version.toStdString();
}
