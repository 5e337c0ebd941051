/*
 * Checks that a download can be interrupted, continued or started over and still end
 * byte-identical to the served file. A run looks at the partial file and at the validator stored
 * beside it: with both it asks for the rest under If-Range, otherwise for the whole. NginxServer
 * supplies genuine range handling and an access log to compare, while FaultyHttpServer supplies
 * cut, wrong and endless answers. Tests often write a partial file themselves between two runs.
 */
#include "update/ResumableDownload.h"

#include "net/HttpClient.h"
#include "support/FaultyHttpServer.h"
#include "support/Files.h"
#include "support/NginxServer.h"
#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

using testsupport::FaultyHttpServer;
using testsupport::NginxServer;
using update::ResumableDownload;

namespace {

// Fills size / 4 whole 32-bit words, 786462 of them for the 3145851 bytes used in SetUp(). With
// random content, a piece written at the wrong offset shows up in a byte comparison, which
// repeated filler could hide.
QByteArray randomBytes(qsizetype size, quint32 seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

class ResumableDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        QDir(served.path()).mkpath(QStringLiteral("files"));
        content = randomBytes(3 * 1024 * 1024 + 123, 7);
        ASSERT_TRUE(
            testsupport::writeFileBytes(served.filePath(QStringLiteral("files/pkg.zip")), content));
    }
    // Left to the tests instead of SetUp(), because some need extra location blocks and others use
    // FaultyHttpServer and no nginx at all.
    void startNginx(const QString& extra = {}) {
        nginx = std::make_unique<NginxServer>(served.path(), extra);
        const QString error = nginx->start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }
    // Dereferences nginx, so startNginx() has to come first.
    QUrl url(const QString& path = QStringLiteral("/files/pkg.zip")) const {
        return QUrl(nginx->baseUrl() + path);
    }
    QString target() const { return work.filePath(QStringLiteral("pkg.zip")); }
    // A new ResumableDownload per call carries no state over in memory. Whether a run continues
    // depends on the files the last one left in the work folder.
    base::Status run(const QUrl& from) {
        ResumableDownload download(from, target());
        return download.Run(client);
    }

    QTemporaryDir served;
    QTemporaryDir work;
    QByteArray content;
    std::unique_ptr<NginxServer> nginx;
    net::HttpClient client;
};

} // namespace

TEST_F(ResumableDownloadTest, FetchesWholeFileAndKeepsItsValidator) {
    startNginx();
    qint64 lastHave = 0;
    qint64 lastTotal = 0;
    ResumableDownload download(url(), target());
    download.onProgress = [&](qint64 have, qint64 total) {
        lastHave = have;
        lastTotal = total;
    };
    // The callback's last call must report the full size for both numbers, so progress ends at 100
    // percent.
    const auto status = download.Run(client);
    ASSERT_TRUE(status.ok()) << status.error().toStdString();
    EXPECT_EQ(testsupport::readFileBytes(target()), content);
    EXPECT_EQ(lastHave, content.size());
    EXPECT_EQ(lastTotal, content.size());
    // A leading quote marks a strong ETag; a weak one begins with W/ and may not be used in
    // If-Range. The validator outlives a finished download, which the 416 step of the next test
    // relies on.
    EXPECT_TRUE(
        testsupport::readFileBytes(ResumableDownload::validatorPath(target())).startsWith('"'));
}

TEST_F(ResumableDownloadTest, ContinuesAPartialFileWithItsValidatorAndStartsOverWithout) {
    startNginx();
    ASSERT_TRUE(run(url()).ok());
    const QByteArray etag = testsupport::readFileBytes(ResumableDownload::validatorPath(target()));

    // Continued: only the rest travels, byte-identical result.
    ASSERT_TRUE(testsupport::writeFileBytes(target(), content.left(1000000)));
    ASSERT_TRUE(run(url()).ok());
    EXPECT_EQ(testsupport::readFileBytes(target()), content);

    // Complete already: 416 naming our size, nothing changes.
    ASSERT_TRUE(run(url()).ok());
    EXPECT_EQ(testsupport::readFileBytes(target()), content);

    // No validator: the partial file could be any version, so start over.
    ASSERT_TRUE(testsupport::writeFileBytes(target(), QByteArray(500000, 'z')));
    QFile::remove(ResumableDownload::validatorPath(target()));
    ASSERT_TRUE(run(url()).ok());
    EXPECT_EQ(testsupport::readFileBytes(target()), content);

    // One line per run: status, Range, If-Range and path. The second asks from 1000000 on; the
    // third asks from 3145851, one past the last byte, and gets 416. The last has no Range,
    // because the validator was gone.
    EXPECT_EQ(nginx->accessLog(),
              QStringList({QStringLiteral("200 \"\" \"\" /files/pkg.zip"),
                           QStringLiteral("206 \"bytes=1000000-\" \"%1\" /files/pkg.zip")
                               .arg(QString::fromLatin1(etag)),
                           QStringLiteral("416 \"bytes=%1-\" \"%2\" /files/pkg.zip")
                               .arg(content.size())
                               .arg(QString::fromLatin1(etag)),
                           QStringLiteral("200 \"\" \"\" /files/pkg.zip")}));
}

TEST_F(ResumableDownloadTest, StartsOverWhenTheFileChangedOnTheServer) {
    startNginx();
    ASSERT_TRUE(run(url()).ok());
    ASSERT_TRUE(testsupport::writeFileBytes(target(), content.left(2000000)));
    // Still longer than the 2000000 bytes kept, so the range could be served and would splice two
    // versions together. If-Range prevents that: the tag no longer matches and nginx answers 200
    // with the whole file. Its ETag is built from modification time and length, so the new length
    // changes it even within the same second.
    const QByteArray changed = randomBytes(2500000, 99);
    ASSERT_TRUE(
        testsupport::writeFileBytes(served.filePath(QStringLiteral("files/pkg.zip")), changed));

    ASSERT_TRUE(run(url()).ok());
    EXPECT_EQ(testsupport::readFileBytes(target()), changed);
    EXPECT_TRUE(nginx->accessLog().last().startsWith(QLatin1String("200 \"bytes=2000000-\"")));
}

TEST_F(ResumableDownloadTest, RestartsFromByteZeroWhenTheServerIgnoresRange) {
    // max_ranges 0 turns range support off, so nginx answers a range request with 200 and the full
    // body.
    startNginx(
        QStringLiteral("location /norange/ { alias %1/files/; max_ranges 0; }").arg(served.path()));
    const QUrl address = url(QStringLiteral("/norange/pkg.zip"));
    ASSERT_TRUE(run(address).ok());
    ASSERT_TRUE(testsupport::writeFileBytes(target(), content.left(1500000)));

    // The 200 has to empty the file first. Appended to the 1500000 bytes present, the body would
    // give 4645851.
    ASSERT_TRUE(run(address).ok());
    EXPECT_EQ(testsupport::readFileBytes(target()), content);
    EXPECT_TRUE(nginx->accessLog().last().startsWith(QLatin1String("200 \"bytes=1500000-\"")));
}

TEST_F(ResumableDownloadTest, FollowsFewRedirectsOnly) {
    // The loop adds /a to the path each time (/loop/1, /loop/1/a, /loop/1/a/a), so no address
    // comes up twice and a limit on the number of redirects has to end it.
    startNginx(QStringLiteral("location = /moved { return 302 /files/pkg.zip; }\n"
                              "location /loop/ { return 302 $uri/a; }"));
    {
        auto r = run(url(QStringLiteral("/moved")));
        ASSERT_TRUE(r.ok()) << r.error().toStdString();
    }
    EXPECT_EQ(testsupport::readFileBytes(target()), content);
    // Removed first, so the last check shows that the failed run created no file of its own.
    QFile::remove(target());
    EXPECT_FALSE(run(url(QStringLiteral("/loop/1"))).ok());
    EXPECT_FALSE(QFile::exists(target()));
}

TEST_F(ResumableDownloadTest, ResumesAfterConnectionsCutMidBody) {
    FaultyHttpServer server(content);
    // The arguments are the offset an answer starts at and the bytes it carries before the cut:
    // 700000 from the start, then 100000 more, which leaves 800000 on disk.
    server.cutAnswerFrom(0, 700000);
    server.cutAnswerFrom(700000, 100000);
    const QUrl address(server.url());

    // A cut body must count as a failure while its bytes stay on disk, or the next run would have
    // nothing to continue from.
    EXPECT_FALSE(run(address).ok());
    EXPECT_EQ(QFileInfo(target()).size(), 700000);
    EXPECT_FALSE(run(address).ok());
    EXPECT_EQ(QFileInfo(target()).size(), 800000);
    const auto third = run(address);
    ASSERT_TRUE(third.ok()) << third.error().toStdString();
    EXPECT_EQ(testsupport::readFileBytes(target()), content);

    EXPECT_EQ(server.distinctRanges(), QList<QByteArray>({"", "bytes=700000-", "bytes=800000-"}));
    EXPECT_EQ(server.requests().last().ifRange, "\"v1\"");
}

TEST_F(ResumableDownloadTest, StartsOverOnAContentRangeThatDoesNotContinue) {
    FaultyHttpServer server(content);
    server.cutAnswerFrom(0, 400000);
    ASSERT_FALSE(run(QUrl(server.url())).ok());
    // Set after the first run, so the fault meets the request that tries to continue at 400000.
    server.setFault(FaultyHttpServer::Fault::WrongContentRange);

    ASSERT_TRUE(run(QUrl(server.url())).ok());
    EXPECT_EQ(testsupport::readFileBytes(target()), content);
    // The first empty range belongs to the cut run. The other two requests come from the second
    // run, which rejects the ill-fitting answer and fetches the whole file within the same call.
    EXPECT_EQ(server.distinctRanges(), QList<QByteArray>({"", "bytes=400000-", ""}));
}

TEST_F(ResumableDownloadTest, A416NamingAnotherSizeStartsOver) {
    FaultyHttpServer server(content);
    ASSERT_TRUE(run(QUrl(server.url())).ok());
    // Ten bytes against a 416 that names another size: the file is not complete, unlike the case
    // where both sizes agree and the run ends well.
    ASSERT_TRUE(testsupport::writeFileBytes(target(), content.left(10)));
    server.setFault(FaultyHttpServer::Fault::AlwaysRangeNotSatisfiable);

    ASSERT_TRUE(run(QUrl(server.url())).ok());
    EXPECT_EQ(testsupport::readFileBytes(target()), content);
    EXPECT_EQ(server.requests().last().status, 200);
}

TEST_F(ResumableDownloadTest, AStopEndsTheTransferAndKeepsThePartialFile) {
    // At 200k per second the file would take about 15 seconds, which leaves ample time for the
    // stop to land in the middle.
    startNginx(
        QStringLiteral("location /slow/ { alias %1/files/; limit_rate 200k; }").arg(served.path()));
    std::atomic_bool stop = false;
    ResumableDownload download(url(QStringLiteral("/slow/pkg.zip")), target());
    // The download keeps a pointer to the flag, so stop is declared before it and outlives it.
    download.stopRequested = &stop;
    download.onProgress = [&](qint64 have, qint64) {
        if (have > 100000)
            stop = true;
    };
    const auto status = download.Run(client);
    EXPECT_FALSE(status.ok());
    const qint64 kept = QFileInfo(target()).size();
    EXPECT_GT(kept, 100000);
    EXPECT_LT(kept, content.size());
    // What remains must be an exact prefix of the file, or a later run could not continue from it.
    EXPECT_EQ(testsupport::readFileBytes(target()), content.left(kept));
}

TEST_F(ResumableDownloadTest, EndsByteIdenticalAfterAHundredCutsAtRandomPoints) {
    FaultyHttpServer server(content);
    QRandomGenerator generator(2026);
    QList<qint64> cuts;
    // bounded() stays below the size, so each cut falls short of the end and its run has to fail.
    for (int i = 0; i < 100; ++i)
        cuts.append(qint64(generator.bounded(quint64(content.size()))));
    std::sort(cuts.begin(), cuts.end());
    const QUrl address(server.url());

    qint64 have = 0;
    // The cuts are sorted, so a run picks up where the last one ended. Cuts at 1000 and 1500, for
    // example, make the second answer start at 1000 and carry 500 bytes.
    for (const qint64 cut : cuts) {
        // Some cuts fall where the last one did: the answer then ends after its headers.
        server.cutAnswerFrom(have, cut - have);
        const auto status = run(address);
        ASSERT_FALSE(status.ok()) << "a cut at " << cut << " went unnoticed";
        ASSERT_EQ(QFileInfo(target()).size(), cut);
        have = cut;
    }
    const auto last = run(address);
    ASSERT_TRUE(last.ok()) << last.error().toStdString();
    EXPECT_EQ(testsupport::readFileBytes(target()), content);
    // Requests that continue must name the version they continue, or a changed file could be
    // spliced in unnoticed.
    for (const auto& request : server.requests()) {
        if (!request.range.isEmpty()) {
            EXPECT_EQ(request.ifRange, "\"v1\"") << request.range.constData();
        }
    }
}

// A server that sends more than the file: the transfer ends as soon as the
// file passes the size it must have (signed, or the answer's own total), or
// the body the length its answer promised, and the connection with it.
TEST_F(ResumableDownloadTest, AnEndlessAnswerEndsAtTheSizeItMayHave) {
    const qint64 size = content.size();
    struct Case {
        const char* name;
        FaultyHttpServer::Fault fault;
        // -1 gives the download no size of its own, so the limit has to come from the server's
        // answer.
        qint64 expectedSize;
        qint64 partial; // bytes already on disk, with the server's validator
        QString error;
    };
    const Case cases[] = {
        {"a signed size", FaultyHttpServer::Fault::Endless, size, 0,
         QStringLiteral("the download passes its size of %1 bytes").arg(size)},
        {"the promised length", FaultyHttpServer::Fault::EndlessPastLength, -1, 0,
         QStringLiteral("longer than the %1 bytes it announced").arg(size)},
        {"the range's total", FaultyHttpServer::Fault::Endless, -1, 1000000,
         QStringLiteral("the download passes its size of %1 bytes").arg(size)},
        {"another size offered", FaultyHttpServer::Fault::None, size - 1, 0,
         QStringLiteral("the server offers %1 bytes, the size given is %2")
             .arg(size)
             .arg(size - 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left, so that a case without a partial size starts from
        // nothing.
        ResumableDownload::discard(target());
        if (c.partial > 0) {
            ASSERT_TRUE(testsupport::writeFileBytes(target(), content.left(c.partial)));
            // Must equal the validator this server sends, otherwise the run would start over and
            // never see a range's total.
            ASSERT_TRUE(
                testsupport::writeFileBytes(ResumableDownload::validatorPath(target()), "\"v1\""));
        }
        FaultyHttpServer server(content);
        server.setFault(c.fault);
        ResumableDownload download(QUrl(server.url()), target());
        download.expectedSize = c.expectedSize;
        const auto status = download.Run(client);
        ASSERT_FALSE(status.ok());
        EXPECT_TRUE(status.error().contains(c.error)) << status.error().toStdString();
        // The surplus must not reach the disk either, even though the run fails.
        EXPECT_LE(QFileInfo(target()).size(), size);
        // The client lives on in the fixture, so a closed connection is the doing of the failed
        // run and not of the client's destruction.
        EXPECT_TRUE(testsupport::waitUntil([&] { return server.openConnections() == 0; }, 3000))
            << "the connection stays open";
        // What was in flight, the socket buffers of both ends: far below what
        // the loopback carries while the test waits.
        EXPECT_LT(server.endlessBytesSent(), 32 * 1024 * 1024);
    }
}
