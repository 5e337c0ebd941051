/*
 * Tests UpdateTool, which checks, fetches, unpacks and installs one catalogue item, and the
 * handling of its temporary files. Requests go to a local server that answers from routes, files
 * are installed below homeDir, and temporary files land in privateTemp. Most tests build an item
 * with item() and pass it to download(), which runs the whole sequence and records what was
 * printed; others take a tool from toolFor() and call single steps. The temporary folder must be
 * redirected before a tool is made, because a tool has its temporary file from the start.
 */
#include "update/UpdateTool.h"

#include "net/HttpClient.h"
#include "peers/FakeHttpServer.h"
#include "support/BmpPicture.h"
#include "support/Files.h"
#include "support/RarBuilder.h"
#include "support/ZipBuilder.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

using catalogue::UpdateItem;
using peers::FakeHttpServer;
using testsupport::BmpPicture;
using testsupport::RarBuilder;
using testsupport::readFileBytes;
using testsupport::writeFileBytes;
using update::UpdateTool;
using namespace Qt::StringLiterals;

namespace {

// Compared byte for byte with the User-Agent header of the requests, those for pages and links
// included.
constexpr char kAgent[] = "Mozilla/5.0 (Windows NT 5.1; rv:8.0) Gecko/20100101 Firefox/8.0";

QString md5Of(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// Writes a 7z archive in memory with libarchive. The archive, its headers included, has to fit the
// 64 KiB buffer.
QByteArray sevenZip(const QList<std::pair<QByteArray, QByteArray>>& members) {
    QByteArray out(64 * 1024, '\0');
    size_t used = 0;
    archive* writer = archive_write_new();
    archive_write_set_format_7zip(writer);
    archive_write_open_memory(writer, out.data(), size_t(out.size()), &used);
    for (const auto& [name, data] : members) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.constData());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        // The size has to be known before the header is written, since libarchive accepts no more
        // data for an entry than its header announces.
        archive_entry_set_size(entry, data.size());
        archive_write_header(writer, entry);
        archive_write_data(writer, data.constData(), size_t(data.size()));
        archive_entry_free(entry);
    }
    // The 7z format writes its directory of members on closing, so `used` holds the full length
    // only after this call and the buffer can be cut only then.
    archive_write_close(writer);
    archive_write_free(writer);
    out.resize(qsizetype(used));
    return out;
}

// Every file below `root`, relative to it, sorted.
QStringList filesBelow(const QString& root) {
    QStringList files;
    // Lists files only, so an empty result does not rule out empty folders.
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(root).relativeFilePath(it.next()));
    // The iterator promises no order, and the tests compare whole lists.
    files.sort();
    return files;
}

// Whether the tool's transfer produced a file.
bool fetches(UpdateTool& tool) {
    const auto fetched = tool.DoDownload();
    return fetched.ok() && *fetched;
}

// What one whole Download() left to look at. The progress pairs are total first, then position.
struct ToolRun {
    base::Status status = base::success();
    QStringList prints;
    QList<std::pair<qint64, qint64>> progress;
};

class UpdateToolTest : public ::testing::Test {
protected:
    // Temporary files and unpacking folders go to a folder of the test's own.
    // (TMPDIR on Linux, TMP and TEMP on Windows.)
    void SetUp() override {
        // The old values are saved in the order of kTempVariables, which lets TearDown() match
        // them by index. homeDir and privateTemp exist already at this point, so they sit in the
        // real temporary folder.
        for (const char* name : kTempVariables) {
            savedTemp.append(qgetenv(name));
            qputenv(name, QFile::encodeName(QDir::toNativeSeparators(privateTemp.path())));
        }
    }
    void TearDown() override {
        for (qsizetype i = 0; i < savedTemp.size(); ++i) {
            // qgetenv gives an empty array for an unset variable, so an empty value is restored by
            // unsetting it.
            if (savedTemp[i].isEmpty())
                qunsetenv(kTempVariables[i]);
            else
                qputenv(kTempVariables[i], savedTemp[i]);
        }
    }
    static constexpr const char* kTempVariables[] = {"TMPDIR", "TMP", "TEMP"};

    // Notes the agent of each request, then looks up the path with its decoded query, as in
    // "/netdisk360/share/downloadfile?nid=777&shorturl=1a2b". The order of the parameters
    // therefore has to match the route too.
    UpdateToolTest()
        : server([this](const peers::ReceivedRequest& request) {
              agents.append(request.value("User-Agent"));
              const QString target =
                  request.url().path() +
                  (request.url().hasQuery()
                       ? QLatin1Char('?') + request.url().query(QUrl::FullyDecoded)
                       : QString());
              return routes.value(target, FakeHttpServer::Reply(404, "missing", "text/plain"));
          }) {}

    QString url(QAnyStringView path) const { return server.baseUrl() + path.toString(); }
    void serve(QAnyStringView path, const QByteArray& body,
               QByteArray type = "application/octet-stream") {
        routes.insert(path.toString(), FakeHttpServer::Reply(200, body, type));
    }
    QString home() const { return QDir::cleanPath(homeDir.path()) + QLatin1Char('/'); }
    // Points the net disk and album lookups at the test server. The tool appends the rest, such as
    // "/share/downloadfile?..." to the first and an album's picSign to the second.
    update::UpdateServices services() {
        return {http, url(QStringLiteral("/netdisk360")),
                url(QStringLiteral("/album/picture/detail/"))};
    }
    // Returns null for an error, which also fails the test, and for a kind that has no tool, which
    // does not. The tool works on the caller's item, so the item has to outlive it.
    std::unique_ptr<UpdateTool> toolFor(UpdateItem& item) {
        auto tool = UpdateTool::CreateTool(item, services());
        EXPECT_TRUE(tool.ok());
        if (!tool.ok() || !*tool)
            return {};
        std::unique_ptr<UpdateTool> made = std::move(tool.value());
        made->setHomePath(home());
        made->setResourcePath(QStringLiteral("Res\\"));
        return made;
    }
    // The tool is destroyed on return, so callers see the folders as they are after its cleanup.
    ToolRun download(UpdateItem& item) {
        ToolRun run;
        auto tool = toolFor(item);
        if (!tool)
            return run;
        tool->OnPrint = [&](const UpdateItem* got, const QString& text) {
            // The handler must be given the caller's own item, not a copy of it.
            EXPECT_EQ(got, &item);
            run.prints.append(text);
        };
        tool->OnProgress = [&](const UpdateItem*, qint64 total, qint64 position) {
            run.progress.append({total, position});
        };
        run.status = tool->Download();
        return run;
    }
    // With the defaults the file goes straight into the home folder, and an empty code makes a
    // file that is already there count as current.
    static std::unique_ptr<UpdateItem> item(catalogue::DownloadKind kind, QAnyStringView url,
                                            QAnyStringView fileName, QAnyStringView path = {},
                                            bool zip = false, const QString& code = {}) {
        auto made = std::make_unique<UpdateItem>(nullptr);
        made->DownKind = kind;
        made->Url = url.toString();
        made->FileName = fileName.toString();
        made->Path = path.toString();
        made->Zip = zip;
        made->Code = code;
        return made;
    }
    // The complete output of an update that succeeds. An item that is already current prints only
    // the first of these lines.
    static QStringList fetchedLines(QAnyStringView fileName) {
        const QString name = fileName.toString();
        return {QStringLiteral("正在检查：") + name, QStringLiteral("正在更新：") + name,
                QStringLiteral("更新完成：") + name};
    }
    // The output of a failure that gives no reason. Tests for a refused archive or a wrong digest
    // spell out the last line, because a reason follows the name there.
    static QStringList failedLines(QAnyStringView fileName) {
        const QString name = fileName.toString();
        return {QStringLiteral("正在检查：") + name, QStringLiteral("正在更新：") + name,
                QStringLiteral("更新失败：") + name};
    }

    QTemporaryDir homeDir;
    QTemporaryDir privateTemp;
    QList<QByteArray> savedTemp;
    // Declared before the server, like agents below, because the server's handler uses both and
    // has to be gone before they are destroyed.
    QHash<QString, FakeHttpServer::Reply> routes;
    QList<QByteArray> agents;
    FakeHttpServer server;
    net::HttpClient http;
};

} // namespace

// A path and a file name may use either slash, and repeated ones collapse: data, two backslashes,
// map ends up in data/map. A leading $ stands for the resource folder, so "$Map" with "Res\" gives
// Res/Map.
TEST_F(UpdateToolTest, DestinationsStayBelowTheHomeFolder) {
    const QString h = home();
    struct Case {
        QString path;
        QString resource;
        QString fileName;
        QString fullName; // empty: refused
    };
    // The first four rows all mean the home folder itself. In the refused rows the fault sits in
    // the path, the file name or the resource folder in turn, so each of the three has to be
    // checked. A colon is refused on every platform; device names and trailing dots or spaces are
    // refused on Windows, where the system treats such names specially.
    const QList<Case> cases = {
        {u""_s, u"Res\\"_s, u"a.dll"_s, h + u"a.dll"_s},
        {u"\\"_s, u"Res\\"_s, u"a.dll"_s, h + u"a.dll"_s},
        {u".\\"_s, u"Res\\"_s, u"a.dll"_s, h + u"a.dll"_s},
        {u"./"_s, u"Res\\"_s, u"a.dll"_s, h + u"a.dll"_s},
        {u"data"_s, u"Res\\"_s, u"a.dll"_s, h + u"data/a.dll"_s},
        {u"data\\\\map\\"_s, u"Res\\"_s, u"a.dll"_s, h + u"data/map/a.dll"_s},
        {u"data/map\\x"_s, u"Res\\"_s, u"a.dll"_s, h + u"data/map/x/a.dll"_s},
        {u"$Map"_s, u"Res\\"_s, u"a.dll"_s, h + u"Res/Map/a.dll"_s},
        {u"$x"_s, u"VokResource\\"_s, u"a.dll"_s, h + u"VokResource/x/a.dll"_s},
        {u"data"_s, u"Res\\"_s, u"sub\\a.dll"_s, h + u"data/sub/a.dll"_s},
        {u"..\\"_s, u"Res\\"_s, u"a.dll"_s, {}},
        {u"data\\..\\..\\x"_s, u"Res\\"_s, u"a.dll"_s, {}},
        {u"$x"_s, u"..\\..\\"_s, u"a.dll"_s, {}},
        {u"C:\\Windows"_s, u"Res\\"_s, u"a.dll"_s, {}},
        {u"data"_s, u"Res\\"_s, u"..\\a.dll"_s, {}},
        {u"data"_s, u"Res\\"_s, u""_s, {}},
        {u"data"_s, u"Res\\"_s, u"a:b.dll"_s, {}},
        {u"da:ta"_s, u"Res\\"_s, u"a.dll"_s, {}},
        {u"$x"_s, u"R:es\\"_s, u"a.dll"_s, {}},
#ifdef Q_OS_WIN
        {u"data"_s, u"Res\\"_s, u"CON"_s, {}},
        {u"aux"_s, u"Res\\"_s, u"a.dll"_s, {}},
        {u"data"_s, u"Res\\"_s, u"a.dll."_s, {}},
        {u"data "_s, u"Res\\"_s, u"a.dll"_s, {}},
#endif
    };
    for (const Case& c : cases) {
        auto made = item(catalogue::DownloadKind::Http, url("/f"), c.fileName, c.path);
        auto tool = toolFor(*made);
        ASSERT_TRUE(tool);
        // Replaces the default that toolFor() has set, and has to come before FullName(), which
        // reads it for paths starting with $.
        tool->setResourcePath(c.resource);
        const auto fullName = tool->FullName();
        const QString label = c.path + QStringLiteral(" | ") + c.fileName;
        // A refused destination has no value to read, so the case ends here.
        if (c.fullName.isEmpty()) {
            EXPECT_FALSE(fullName.ok()) << label.toStdString();
            continue;
        }
        ASSERT_TRUE(fullName.ok()) << label.toStdString() << fullName.error().toStdString();
        // The result may use the platform's separators; converting it lets one table serve both
        // Linux and Windows.
        EXPECT_EQ(QDir::fromNativeSeparators(*fullName), c.fullName) << label.toStdString();
    }
}

TEST_F(UpdateToolTest, RefusedDestinationFetchesAndWritesNothing) {
    // The file is served, so a request would succeed; the count of 0 below shows that none was
    // made.
    serve("/evil.dll", "evil");
    auto made = item(catalogue::DownloadKind::Http, url("/evil.dll"), "evil.dll", "..\\..\\");
    const ToolRun run = download(*made);
    EXPECT_FALSE(run.status.ok());
    // The destination is judged first: not even the checking line is printed. A reason follows the
    // file name, hence the comparison of the start only.
    ASSERT_EQ(run.prints.size(), 1);
    EXPECT_TRUE(run.prints[0].startsWith(QStringLiteral("更新失败：evil.dll")))
        << run.prints[0].toStdString();
    EXPECT_EQ(server.requestCount(u"/evil.dll"_s), 0);
}

TEST_F(UpdateToolTest, NeedCheckComparesDigestsIgnoringLetterCase) {
    const QByteArray current = "current contents";
    const QString digest = md5Of(current);
    struct Case {
        const char* name;
        bool present;
        QString code;
        bool need;
    };
    // Without a code there is nothing to compare, so mere presence is enough. With one, the digest
    // of the file on disk decides, in either letter case.
    const QList<Case> cases = {
        {"absent", false, {}, true},
        {"present, no code", true, {}, false},
        {"same digest, lower case", true, digest.toLower(), false},
        {"same digest, upper case", true, digest.toUpper(), false},
        {"other digest", true, QStringLiteral("0123456789abcdef0123456789abcdef"), true},
    };
    for (const Case& c : cases) {
        // The cases share one file name, so what the previous case wrote has to go first.
        QFile::remove(home() + u"a.dll"_s);
        if (c.present)
            writeFileBytes(home() + u"a.dll"_s, current);
        auto made = item(catalogue::DownloadKind::Http, url("/a.dll"), "a.dll", {}, false, c.code);
        auto tool = toolFor(*made);
        QStringList prints;
        tool->OnPrint = [&](const UpdateItem*, const QString& text) { prints.append(text); };
        const auto needed = tool->CheckNeedUpdate();
        ASSERT_TRUE(needed.ok()) << c.name;
        EXPECT_EQ(*needed, c.need) << c.name;
        EXPECT_EQ(prints, QStringList{QStringLiteral("正在检查：a.dll")}) << c.name;

        // A check of the caller's own decides alone and prints nothing.
        prints.clear();
        // Answers the opposite of what the digest would say, so a result that still came from the
        // digest would be noticed.
        tool->OnCheckNeedUpdateEvent = [&](const UpdateItem*, bool& need) { need = !c.need; };
        const auto decided = tool->CheckNeedUpdate();
        ASSERT_TRUE(decided.ok()) << c.name;
        EXPECT_EQ(*decided, !c.need) << c.name;
        EXPECT_TRUE(prints.isEmpty()) << c.name;
    }
}

TEST_F(UpdateToolTest, HttpItemIsStreamedWithProgressInstalledOnceAndItsTemporaryFileRemoved) {
    // 300 * 1024 + 3 = 307203 bytes, the figure expected below both as total and as final
    // position.
    const QByteArray body = QByteArray(300 * 1024, 'x') + "end";
    serve("/files/a.dll", body);
    auto made = item(catalogue::DownloadKind::Http, url("/files/a.dll"), "a.dll", "data", false,
                     md5Of(body));
    QString tempFile;
    {
        // The inner scope ends the tool's life: its temporary file exists as soon as the tool is
        // made and has to be gone after the closing brace.
        auto tool = toolFor(*made);
        tempFile = tool->TempFileName();
        EXPECT_TRUE(QFileInfo::exists(tempFile));
        QStringList prints;
        QList<std::pair<qint64, qint64>> progress;
        tool->OnPrint = [&](const UpdateItem*, const QString& text) { prints.append(text); };
        tool->OnProgress = [&](const UpdateItem*, qint64 total, qint64 position) {
            progress.append({total, position});
        };
        ASSERT_TRUE(tool->Download().ok());
        EXPECT_EQ(prints, fetchedLines("a.dll"));
        ASSERT_FALSE(progress.isEmpty());
        EXPECT_EQ(progress.last(), std::make_pair(qint64(body.size()), qint64(body.size())));
        EXPECT_EQ(tool->Size(), body.size());
    }
    EXPECT_FALSE(QFileInfo::exists(tempFile));
    EXPECT_EQ(readFileBytes(home() + u"data/a.dll"_s), body);
    EXPECT_EQ(agents.value(0), QByteArray(kAgent));

    // Current now: the digest of what was installed matches.
    made->Code = md5Of(readFileBytes(home() + u"data/a.dll"_s));
    // The digest now matches, so only the checking line appears and the request count stays at 1.
    const ToolRun again = download(*made);
    EXPECT_EQ(again.prints, QStringList{QStringLiteral("正在检查：a.dll")});
    EXPECT_EQ(server.requestCount(u"/files/a.dll"_s), 1);
}

TEST_F(UpdateToolTest, AFetchAgainRewritesTheTemporaryFileFromItsStart) {
    // The first body has 65536 + 16 bytes, the second only 5. If the file were not emptied in
    // between, "newer" would be followed by the rest of the old contents.
    serve("/files/b.dll", QByteArray(64 * 1024, 'o') + "older and longer");
    auto made = item(catalogue::DownloadKind::Http, url("/files/b.dll"), "b.dll");
    auto tool = toolFor(*made);
    ASSERT_TRUE(tool);
    ASSERT_TRUE(fetches(*tool));
    serve("/files/b.dll", "newer");
    ASSERT_TRUE(fetches(*tool));
    EXPECT_EQ(readFileBytes(tool->TempFileName()), "newer");
}

TEST_F(UpdateToolTest, FailedTransfersInstallNothing) {
    // An empty body counts as a failure even with status 200; otherwise a working file would be
    // replaced by an empty one.
    routes.insert(u"/empty.dll"_s, FakeHttpServer::Reply(200, {}, "application/octet-stream"));
    routes.insert(u"/gone.dll"_s, FakeHttpServer::Reply(404, "no", "text/plain"));
    routes.insert(u"/broken.dll"_s, FakeHttpServer::Reply(500, "no", "text/plain"));
    for (const QString& name : {u"empty.dll"_s, u"gone.dll"_s, u"broken.dll"_s}) {
        writeFileBytes(home() + name, "old");
        // The code does not match "old", which makes the update necessary. Without a code the
        // existing file would pass as current and nothing would be fetched.
        auto made = item(catalogue::DownloadKind::Http, url(u"/"_s + name), name, {}, false,
                         QStringLiteral("0123456789abcdef0123456789abcdef"));
        const ToolRun run = download(*made);
        EXPECT_FALSE(run.status.ok()) << name.toStdString();
        EXPECT_EQ(run.prints, failedLines(name)) << name.toStdString();
        EXPECT_EQ(readFileBytes(home() + name), "old") << name.toStdString();
    }
}

TEST_F(UpdateToolTest, FtpItemsFailWhenTheyNeedUpdatingAndPassWhenCurrent) {
    // x.dll is absent and so needs the transfer, which fails for this kind. y.dll matches its
    // code, so the check ends the run before any transfer.
    auto needed = item(catalogue::DownloadKind::Ftp, "ftp://127.0.0.1/x.dll", "x.dll");
    EXPECT_EQ(download(*needed).prints, failedLines("x.dll"));

    writeFileBytes(home() + u"y.dll"_s, "y");
    auto current =
        item(catalogue::DownloadKind::Ftp, "ftp://127.0.0.1/y.dll", "y.dll", {}, false, md5Of("y"));
    EXPECT_EQ(download(*current).prints, QStringList{QStringLiteral("正在检查：y.dll")});
}

TEST_F(UpdateToolTest, NetDiskSharePagesLeadToTheirDownloadLinks) {
    const QByteArray body = "shared file";
    serve("/files/shared.dll", body);
    // In the served bytes two backslashes stand before each slash, as in JSON text nested inside a
    // script string. The tool has to remove them to arrive at /files/shared.dll.
    const QByteArray escapedLink = QByteArray("http:\\\\/\\\\/127.0.0.1:") +
                                   QByteArray::number(server.port()) + "\\\\/files\\\\/shared.dll";
    serve("/baidu/share",
          "<script>yunData.setData({\\\"dlink\\\":\\\"" + escapedLink +
              "\\\",\\\"size\\\":11});</script>",
          "text/html");
    serve("/baidu/empty", "<html>no link here</html>", "text/html");
    // This page holds no link, only two values. The tool passes them on as nid=777 and
    // shorturl=1a2b, and the JSON answer to that request names the file.
    serve("/360/share", "var page = { surl : '1a2b', nid : '777', other : 'x', };", "text/html");
    serve("/360/no-nid", "var page = { surl : '1a2b', };", "text/html");
    serve("/netdisk360/share/downloadfile?nid=777&shorturl=1a2b",
          "{\"errno\":0,\"data\":{\"downloadurl\":\"http:\\/\\/127.0.0.1:" +
              QByteArray::number(server.port()) + "\\/files\\/shared.dll\"}}");

    auto baidu =
        item(catalogue::DownloadKind::BaiduNetDisk, url("/baidu/share"), "shared.dll", "baidu");
    const ToolRun fromBaidu = download(*baidu);
    EXPECT_EQ(fromBaidu.prints, fetchedLines("shared.dll"));
    EXPECT_EQ(readFileBytes(home() + u"baidu/shared.dll"_s), body);
    // The link that was found must not replace the page's address in the item, because the second
    // download starts from the page again.
    EXPECT_EQ(baidu->Url, url("/baidu/share"));
    // The item has no code, so a file left in place would count as current and the second run
    // would fetch nothing.
    ASSERT_TRUE(QFile::remove(home() + u"baidu/shared.dll"_s));
    EXPECT_EQ(download(*baidu).prints, fetchedLines("shared.dll")); // resolved again
    EXPECT_EQ(readFileBytes(home() + u"baidu/shared.dll"_s), body);

    auto from360 =
        item(catalogue::DownloadKind::NetDisk360, url("/360/share"), "shared.dll", "360");
    const ToolRun run360 = download(*from360);
    EXPECT_EQ(run360.prints, fetchedLines("shared.dll"));
    EXPECT_EQ(readFileBytes(home() + u"360/shared.dll"_s), body);
    EXPECT_EQ(from360->Url, url("/360/share"));

    // For each kind, one page that lacks what is needed and one that answers 404.
    for (auto [kind, page] : {std::pair{catalogue::DownloadKind::BaiduNetDisk, "/baidu/empty"},
                              std::pair{catalogue::DownloadKind::BaiduNetDisk, "/baidu/missing"},
                              std::pair{catalogue::DownloadKind::NetDisk360, "/360/no-nid"},
                              std::pair{catalogue::DownloadKind::NetDisk360, "/360/missing"}}) {
        auto unresolved = item(kind, url(page), "shared.dll", "none");
        const ToolRun run = download(*unresolved);
        QStringList expected = failedLines("shared.dll");
        // A link that cannot be resolved prints one more line, between the updating line and the
        // failure line.
        expected.insert(2, QStringLiteral("shared.dll下载失败"));
        EXPECT_EQ(run.prints, expected) << page;
        EXPECT_FALSE(QFileInfo::exists(home() + u"none/shared.dll"_s)) << page;
    }
    for (const QByteArray& agent : agents)
        EXPECT_EQ(agent, QByteArray(kAgent));
}

TEST_F(UpdateToolTest, AlbumPicturesAreJoinedInNameOrder) {
    const QByteArray partA = QByteArray(40, 'A');
    const QByteArray partB = QByteArray(33, 'B');
    const QByteArray partC = QByteArray(7, 'C');
    serve("/pic/a.bmp", BmpPicture{partA, 5, false}.build(), "image/bmp");
    serve("/pic/b.bmp", BmpPicture{partB, 6, true}.build(), "image/bmp");
    serve("/pic/c.bmp", BmpPicture{partC, 3, false}.build(), "image/bmp");
    // The slashes are written as \/ here, an escape JSON allows, so the addresses have to be
    // decoded before use.
    const QByteArray base = "http:\\/\\/127.0.0.1:" + QByteArray::number(server.port());
    const auto entry = [&](const char* name, const char* picture) -> QByteArray {
        return "{\"picture_name\":\"" + QByteArray(name) + "\",\"img_src_ac\":\"" + base +
               "\\/pic\\/" + picture + "\"}";
    };
    serve("/album/page", "<script>var album = { picSign: 'SIG1', title: 'x' };</script>",
          "text/html");
    // The list starts with b, so joining in the order of the list would give B, A, C. Sorted by
    // name the result is A, B, C, 40 + 33 + 7 = 80 bytes.
    serve("/album/picture/detail/SIG1", "{\"list\":[" + entry("b", "b.bmp") + "," +
                                            entry("A", "a.bmp") + "," + entry("c", "c.bmp") + "]}");
    serve("/album/twice", "picSign: 'SIG2'", "text/html");
    serve("/album/picture/detail/SIG2",
          "[" + entry("x", "c.bmp") + "," + entry("X", "a.bmp") + "]");

    auto album = item(catalogue::DownloadKind::Album, url("/album/page"), "joined.bin");
    const ToolRun run = download(*album);
    ASSERT_TRUE(run.status.ok()) << run.status.error().toStdString();
    EXPECT_EQ(run.prints, fetchedLines("joined.bin"));
    EXPECT_EQ(readFileBytes(home() + u"joined.bin"_s), partA + partB + partC);
    // The count is told before the first picture arrives.
    const QList<std::pair<qint64, qint64>> counted = {{3, 0}, {3, 1}, {3, 2}, {3, 3}};
    EXPECT_EQ(run.progress, counted);

    // Two names equal but for case both stand for the first one's picture.
    auto twice = item(catalogue::DownloadKind::Album, url("/album/twice"), "twice.bin");
    ASSERT_TRUE(download(*twice).status.ok());
    // "x" comes first and points to c.bmp, so partC appears twice, 14 bytes in all, and a.bmp is
    // left out although "X" names it.
    EXPECT_EQ(readFileBytes(home() + u"twice.bin"_s), partC + partC);
}

TEST_F(UpdateToolTest, AlbumWithoutPicturesReportsDoneAndAMissingPictureFailsTheItem) {
    serve("/album/none", "<html>no signature</html>", "text/html");
    auto none = item(catalogue::DownloadKind::Album, url("/album/none"), "none.bin");
    // A page without picSign is not an error: the item ends with the line for a finished update,
    // yet no file appears.
    const ToolRun empty = download(*none);
    EXPECT_TRUE(empty.status.ok());
    EXPECT_EQ(empty.prints, fetchedLines("none.bin"));
    EXPECT_FALSE(QFileInfo::exists(home() + u"none.bin"_s));

    serve("/album/page", "picSign: 'S'", "text/html");
    // The detail page is found, but its picture is not served, so the 404 comes only at the last
    // step. The item then has to fail as a whole and leave no file.
    serve("/album/picture/detail/S",
          "{\"picture_name\":\"a\",\"img_src_ac\":\"" + url("/pic/missing.bmp").toUtf8() + "\"}");
    auto missing = item(catalogue::DownloadKind::Album, url("/album/page"), "missing.bin");
    const ToolRun failed = download(*missing);
    EXPECT_FALSE(failed.status.ok());
    EXPECT_FALSE(QFileInfo::exists(home() + u"missing.bin"_s));
}

TEST_F(UpdateToolTest, ArchiveItemsInstallTheirMembersBelowTheDestination) {
    const QByteArray exe = "new client";
    const QByteArray map = "map data";
    struct Case {
        const char* format;
        QByteArray archive;
    };
    // The RAR4 member uses a backslash in its name and the others a slash, yet all must end up as
    // maps/m1.map. The zip and 7z archives have no entry for the folder maps, so it has to be
    // created for the file.
    const QList<Case> cases = {
        {"rar4", RarBuilder(RarBuilder::Version::Rar4)
                     .addFile("client.exe", exe)
                     .addFolder("maps")
                     .addFile("maps\\m1.map", map)
                     .build()},
        {"rar5", RarBuilder(RarBuilder::Version::Rar5)
                     .addFile("client.exe", exe)
                     .addFolder("maps")
                     .addFile("maps/m1.map", map)
                     .build()},
        {"zip",
         testsupport::ZipBuilder().addFile("client.exe", exe).addFile("maps/m1.map", map).build()},
        {"7z", sevenZip({{"client.exe", exe}, {"maps/m1.map", map}})},
    };
    for (const Case& c : cases) {
        const QString folder = u"game-"_s + QLatin1StringView(c.format);
        const QString path = u"/"_s + QLatin1StringView(c.format);
        writeFileBytes(home() + folder + u"/client.exe"_s, "old client");
        serve(path, c.archive);
        // The code is the digest of client.exe, not of the archive. It makes the old client out of
        // date before the fetch and is what the unpacked file has to match after it.
        auto made =
            item(catalogue::DownloadKind::Http, url(path), "client.exe", folder, true, md5Of(exe));
        const ToolRun run = download(*made);
        ASSERT_TRUE(run.status.ok()) << c.format << ": " << run.status.error().toStdString();
        EXPECT_EQ(run.prints, fetchedLines("client.exe")) << c.format;
        EXPECT_EQ(readFileBytes(home() + folder + u"/client.exe"_s), exe) << c.format;
        EXPECT_EQ(readFileBytes(home() + folder + u"/maps/m1.map"_s), map) << c.format;
        // The unpacking folder and the download go once the members are installed.
        EXPECT_TRUE(QDir(privateTemp.path()).isEmpty()) << c.format;
    }
}

TEST_F(UpdateToolTest, ArchiveWithAnUnsafeMemberNameInstallsNothing) {
    // In each archive good.dll comes first, so installing members one by one while checking them
    // would leave it behind. All names have to be checked before any file is installed.
    QList<std::pair<QString, QByteArray>> archives = {
        {u"zip ../"_s, testsupport::ZipBuilder()
                           .addFile("good.dll", "good")
                           .addFile("../../escaped.dll", "bad")
                           .build()},
        {u"rar ..\\"_s, RarBuilder(RarBuilder::Version::Rar4)
                            .addFile("good.dll", "good")
                            .addFile("..\\..\\escaped.dll", "bad")
                            .build()},
        {u"zip colon"_s, testsupport::ZipBuilder()
                             .addFile("good.dll", "good")
                             .addFile("data/x:y.txt", "bad")
                             .build()},
        {u"zip stream"_s, testsupport::ZipBuilder()
                              .addFile("good.dll", "good")
                              .addFile("good.dll:s", "bad")
                              .build()},
        {u"zip drive"_s,
         testsupport::ZipBuilder().addFile("good.dll", "good").addFile("C:\\x.dll", "bad").build()},
#ifdef Q_OS_WIN
        {u"zip device"_s, testsupport::ZipBuilder()
                              .addFile("good.dll", "good")
                              .addFile("data/CON.txt", "bad")
                              .build()},
        {u"zip trailing dot"_s,
         testsupport::ZipBuilder().addFile("good.dll", "good").addFile("x.dll.", "bad").build()},
#endif
    };
    for (const auto& [name, archive] : archives) {
        SCOPED_TRACE(name.toStdString());
        // The case names contain spaces and slashes, so the route uses a hash of the name instead.
        const QString path = u"/archive"_s + QString::number(qHash(name));
        serve(path, archive);
        // The item has no code, so the refusal can only come from the member names and not from a
        // digest that differs.
        auto made =
            item(catalogue::DownloadKind::Http, url(path), "good.dll", "inner\\deeper", true);
        const ToolRun run = download(*made);
        EXPECT_FALSE(run.status.ok());
        EXPECT_EQ(run.prints, QStringList({u"正在检查：good.dll"_s, u"正在更新：good.dll"_s,
                                           u"更新失败：good.dll（压缩包内有不安全的文件）"_s}));
        // Not even good.dll may be there.
        EXPECT_EQ(filesBelow(home()), QStringList());
        EXPECT_TRUE(QDir(privateTemp.path()).isEmpty());
        // Two levels up from the unpacking folder, which sits in the temporary folder.
        EXPECT_FALSE(QFileInfo::exists(privateTemp.filePath(u"../escaped.dll"_s)));
    }
}

TEST_F(UpdateToolTest, AFetchedFileThatIsNotWhatItsCodeSaysIsNotInstalled) {
    const QByteArray fetched = "the fetched file";
    const QString zeros(32, u'0');
    // The digest of a different file of the same 16 bytes in length, so comparing sizes alone
    // would not notice the difference.
    const QString sameSize = md5Of(QByteArray(fetched.size(), 'r'));
    const struct {
        const char* name;
        QByteArray served;
        bool zip;
        QString code;
    } cases[] = {
        {"zeros", fetched, false, zeros},
        {"another file of its size", fetched, false, sameSize},
        {"an archive whose file is another",
         testsupport::ZipBuilder().addFile("a.dll", fetched).addFile("b.dll", "b").build(), true,
         sameSize},
        {"an archive without the file", testsupport::ZipBuilder().addFile("b.dll", "b").build(),
         true, md5Of(fetched)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the home folder itself as well, so it is created again before the old file is
        // written.
        QDir(home()).removeRecursively();
        QDir().mkpath(home());
        ASSERT_TRUE(writeFileBytes(home() + u"a.dll"_s, "old"));
        serve("/a", c.served);
        auto made = item(catalogue::DownloadKind::Http, url("/a"), "a.dll", {}, c.zip, c.code);
        const ToolRun run = download(*made);
        EXPECT_FALSE(run.status.ok());
        EXPECT_EQ(run.prints, QStringList({u"正在检查：a.dll"_s, u"正在更新：a.dll"_s,
                                           u"更新失败：a.dll（文件校验不符）"_s}));
        // b.dll from the archives must not appear either: a mismatch in the item's own file stops
        // the whole archive.
        EXPECT_EQ(filesBelow(home()), QStringList{u"a.dll"_s});
        EXPECT_EQ(readFileBytes(home() + u"a.dll"_s), "old");
        EXPECT_TRUE(QDir(privateTemp.path()).isEmpty());
    }
    // What its Code says is installed, and then current.
    auto matching =
        item(catalogue::DownloadKind::Http, url("/a"), "a.dll", {}, false, md5Of(fetched));
    // The last case left an archive at this address, so the plain file has to be served again
    // before the download.
    serve("/a", fetched);
    EXPECT_EQ(download(*matching).prints, fetchedLines("a.dll"));
    EXPECT_EQ(readFileBytes(home() + u"a.dll"_s), fetched);
    EXPECT_EQ(download(*matching).prints, QStringList{u"正在检查：a.dll"_s});
}

TEST_F(UpdateToolTest, ExtractFilesListsTheUnpackedFilesOrTheTemporaryFile) {
    serve("/pack", RarBuilder(RarBuilder::Version::Rar5)
                       .addFile("launcher.exe", "new launcher")
                       .addFolder("lib")
                       .addFile("lib/helper.dll", "helper")
                       .build());
    auto packed = item(catalogue::DownloadKind::Http, url("/pack"), "launcher.exe", "\\", true);
    // Here the steps are called one by one: fetch, then ExtractFiles(), with no installation. The
    // home folder therefore stays empty.
    auto tool = toolFor(*packed);
    ASSERT_TRUE(fetches(*tool));
    QStringList list;
    ASSERT_TRUE(tool->ExtractFiles(list).ok());
    const QString extracted = tool->ExtractPath();
    // The path ends in a separator, so member names can be appended as they are.
    EXPECT_TRUE(extracted.endsWith(QDir::separator()));
    // The folder entry lib is not listed, only the two files.
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0], extracted + u"launcher.exe"_s);
    EXPECT_EQ(QDir::fromNativeSeparators(list[1]),
              QDir::fromNativeSeparators(extracted) + u"lib/helper.dll"_s);
    EXPECT_EQ(readFileBytes(list[1]), "helper");
    EXPECT_TRUE(filesBelow(home()).isEmpty());
    // Nothing has been installed, so the unpacking folder is still there and is left to the caller
    // to remove.
    QDir(extracted).removeRecursively();

    serve("/plain", "plain launcher");
    auto plain = item(catalogue::DownloadKind::Http, url("/plain"), "launcher.exe", "\\");
    auto plainTool = toolFor(*plain);
    // Has to be set before the tool is destroyed, which would otherwise delete the very file that
    // the list names.
    plainTool->setDeleteTempFile(false);
    ASSERT_TRUE(fetches(*plainTool));
    QStringList single;
    ASSERT_TRUE(plainTool->ExtractFiles(single).ok());
    const QString temp = plainTool->TempFileName();
    // An item that is no archive is not copied or unpacked: the list holds the temporary file
    // itself, and ExtractPath() is the folder it lies in.
    EXPECT_EQ(single, QStringList{temp});
    EXPECT_EQ(plainTool->ExtractPath(),
              QDir::toNativeSeparators(QFileInfo(temp).absolutePath()) + QDir::separator());
    plainTool.reset();
    // Kept for whoever moves it into place.
    EXPECT_EQ(readFileBytes(temp), "plain launcher");
    // The tool no longer removes it, so the test does.
    QFile::remove(temp);
}

TEST_F(UpdateToolTest, TemporaryFilesOfKilledRunsAreRemovedAtTheNextStart) {
    const auto fresh = update::createTemporaryFile();
    ASSERT_TRUE(fresh.ok()) << fresh.error().toStdString();
    const QString stale = privateTemp.filePath(QStringLiteral("upd-AbC123.tmp"));
    // As old as the stale file and different only in its prefix, so it shows that age alone is not
    // enough for removal.
    const QString foreign = privateTemp.filePath(QStringLiteral("other-AbC123.tmp"));
    for (const QString& path : {stale, foreign}) {
        QFile file(path);
        // setFileTime works only on an open file. The time is set to one hour ago, 3600 seconds.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                     QFileDevice::FileModificationTime));
    }
    update::removeStaleTemporaryFiles();
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(*fresh)); // another launcher may still be writing it
    EXPECT_TRUE(QFileInfo::exists(foreign));
}

TEST_F(UpdateToolTest, UnknownDownloadKindHasNoTool) {
    // The value lies outside the known kinds. The result is a success holding a null pointer, so
    // callers have to check the pointer as well as the status.
    auto made = item(static_cast<catalogue::DownloadKind>(7), url("/x"), "x.dll");
    const auto tool = UpdateTool::CreateTool(*made, services());
    ASSERT_TRUE(tool.ok());
    EXPECT_EQ(tool->get(), nullptr);
}
