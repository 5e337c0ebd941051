/*
 * Runs TUpdateManager over a small catalogue against a local HTTP server, and checks the name
 * registry TFileDownManager on its own. The fixture's routes decide what the server answers: a
 * test fills them with serve(), puts items into info with add(), then calls run(), which makes a
 * manager over both and records its events. Routes, items and files already in the home folder
 * must be in place before run(). The catalogue, the home folder and the HTTP client outlive a run,
 * so a second run in the same test sees what the first one left.
 */
#include "update/UpdateManager.h"

#include "crypto/MD5.h"
#include "net/HttpClient.h"
#include "peers/FakeHttpServer.h"
#include "support/BmpPicture.h"
#include "support/Files.h"
#include "update/FileDownManager.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using catalogue::TServerInfo;
using catalogue::TUpdateItem;
using peers::FakeHttpServer;
using testsupport::readFileBytes;
using testsupport::writeFileBytes;
using update::TUpdateManager;
using namespace Qt::StringLiterals;

namespace {

class UpdateManagerTest : public ::testing::Test {
protected:
    // The lookup uses the path alone, without a query. A path nobody served gets a 404, so an item
    // can be made to fail by not serving it.
    UpdateManagerTest()
        : server([this](const peers::ReceivedRequest& request) {
              return routes.value(request.url().path(),
                                  FakeHttpServer::Reply(404, "missing", "text/plain"));
          }) {}

    QString url(QAnyStringView path) const { return server.baseUrl() + path.toString(); }
    void serve(QAnyStringView path, const QByteArray& body) {
        routes.insert(path.toString(),
                      FakeHttpServer::Reply(200, body, "application/octet-stream"));
    }
    // Ends in a slash so that file names can be appended directly; the manager gets the same
    // folder without it.
    QString home() const { return QDir::cleanPath(homeDir.path()) + u'/'; }
    // Returns the item so that a test can still set fields such as Path or Code before the run.
    TUpdateItem* add(catalogue::TupDownKind kind, catalogue::TutDownType type, QAnyStringView path,
                     QAnyStringView fileName, bool enabled = true) {
        TUpdateItem* item = info.UpdateItems().Add();
        item->DownKind = kind;
        item->DownType = type;
        item->Url = url(path);
        item->FileName = fileName.toString();
        item->setEnable(enabled);
        return item;
    }

    // What the controller's handlers would make of the events.
    struct Recorded {
        QStringList events;
        QStringList prints;
        // Moves on each file end and each item end, the two events that advance the overall bar.
        int overallSteps = 0;
        // Names of the items that failed in a run that went through; stays empty when the run
        // itself failed.
        QStringList failed;
    };
    // The manager lives for one call only, and its handlers write to the local record by
    // reference. Reuse of a connection between two runs can therefore only come from the shared
    // client.
    Recorded run(catalogue::TutDownType type, base::Status* status = nullptr) {
        Recorded recorded;
        TUpdateManager manager(info, {http, url("/360"), url("/album/picture/detail/")});
        manager.setHomePath(QDir::cleanPath(homeDir.path()));
        manager.OnFileBegin = [&] { recorded.events.append(u"fileBegin"_s); };
        manager.OnFileEnd = [&] {
            recorded.events.append(u"fileEnd"_s);
            ++recorded.overallSteps;
        };
        manager.OnBeginUpdateItem = [&](const TUpdateItem* item, qint64 size) {
            recorded.events.append(u"beginItem %1 %2"_s.arg(item->FileName).arg(size));
        };
        manager.OnEndUpdateItem = [&](const TUpdateItem* item, qint64 size) {
            recorded.events.append(u"endItem %1 %2"_s.arg(item->FileName).arg(size));
            ++recorded.overallSteps;
        };
        manager.OnPrint = [&](const TUpdateItem*, const QString& text) {
            recorded.prints.append(text);
        };
        const auto done = manager.DownloadBy(type);
        // An item that fails does not make the result an error: its name comes back in the list,
        // and status stays a success.
        if (status)
            *status = done ? base::success() : base::Status::failure(done.error());
        if (done)
            recorded.failed = *done;
        return recorded;
    }

    QTemporaryDir homeDir;
    // Declared before the server, whose handler reads it, so that it is destroyed after the
    // server.
    QHash<QString, FakeHttpServer::Reply> routes;
    FakeHttpServer server;
    net::HttpClient http;
    TServerInfo info;
};

} // namespace

TEST_F(UpdateManagerTest, RunsEnabledItemsOfOneCategoryInOrderAndAFailingItemDoesNotStopIt) {
    serve("/sys1.dll", "one");
    serve("/sys3.dll", "three");
    serve("/bg.dll", "background");
    // The page's picSign is appended to the detail address given to the manager, hence the route
    // ending in S. The two pictures carry "album " and "file", which join to "album file" in the
    // order of their names.
    serve("/album", "picSign: 'S'");
    serve("/album/picture/detail/S",
          "[{\"picture_name\":\"1\",\"img_src_ac\":\"" + url("/p1.bmp").toUtf8() +
              "\"},{\"picture_name\":\"2\",\"img_src_ac\":\"" + url("/p2.bmp").toUtf8() + "\"}]");
    serve("/p1.bmp", testsupport::BmpPicture{"album "}.build());
    serve("/p2.bmp", testsupport::BmpPicture{"file"}.build());
    writeFileBytes(home() + u"current.dll"_s, "current");

    add(catalogue::dkHttp, catalogue::dtSystem, "/sys1.dll", "sys1.dll");
    add(catalogue::dkHttp, catalogue::dtSystem, "/gone.dll", "gone.dll");
    // The address is served, so only the destination outside the home folder can make this item
    // fail.
    add(catalogue::dkHttp, catalogue::dtSystem, "/sys1.dll", "escape.dll")->Path = u"..\\.."_s;
    add(catalogue::dkHttp, catalogue::dtBackground, "/bg.dll", "bg.dll");
    add(catalogue::dkHttp, catalogue::dtSystem, "/sys1.dll", "disabled.dll", false);
    add(static_cast<catalogue::TupDownKind>(9), catalogue::dtSystem, "/x", "unknown.dll");
    add(catalogue::dkAlbum, catalogue::dtSystem, "/album", "album.bin");
    // Its Code is the digest of the file already there and its address is not served: a needless
    // fetch would put it among the failed.
    add(catalogue::dkHttp, catalogue::dtSystem, "/current.dll", "current.dll")->Code =
        *crypto::MD5FileHex(home() + u"current.dll"_s);
    add(catalogue::dkHttp, catalogue::dtSystem, "/sys3.dll", "sys3.dll");
    info.setResFolder({});

    base::Status status = base::success();
    const Recorded system = run(catalogue::dtSystem, &status);
    ASSERT_TRUE(status.ok()) << status.error().toStdString();
    EXPECT_EQ(readFileBytes(home() + u"sys1.dll"_s), "one");
    EXPECT_EQ(readFileBytes(home() + u"sys3.dll"_s), "three");
    EXPECT_EQ(readFileBytes(home() + u"album.bin"_s), "album file");
    EXPECT_FALSE(QFileInfo::exists(home() + u"bg.dll"_s));
    EXPECT_FALSE(QFileInfo::exists(home() + u"disabled.dll"_s));
    EXPECT_TRUE(system.prints.contains(u"更新失败：gone.dll"_s));
    // What failed is named; the rest counts as current.
    EXPECT_EQ(system.failed, QStringList({u"gone.dll"_s, u"escape.dll"_s}));
    // The filter matches substrings, so a line about updating or failing for this file would show
    // up here as well.
    EXPECT_EQ(system.prints.filter(u"current.dll"_s), QStringList{u"正在检查：current.dll"_s});

    // Seven system items run (the disabled one does not); the album's own
    // end counts as well, so the overall bar moves by 8 of its 8 (SysFileCount).
    EXPECT_EQ(system.events.count(u"fileBegin"_s), 7);
    EXPECT_EQ(system.events.count(u"fileEnd"_s), 7);
    // The size told for an album is its number of pictures, here 2, not bytes.
    EXPECT_TRUE(system.events.contains(u"beginItem album.bin 2"_s));
    EXPECT_TRUE(system.events.contains(u"endItem album.bin 2"_s));
    EXPECT_EQ(system.overallSteps, 8);
    EXPECT_EQ(info.SysFileCount(), 8);

    const Recorded background = run(catalogue::dtBackground);
    EXPECT_EQ(readFileBytes(home() + u"bg.dll"_s), "background");
    EXPECT_EQ(background.overallSteps, 1);
    EXPECT_EQ(info.BgFileCount(), 1);
    // Every tool of both runs, pages and pictures included, fetched over one connection.
    EXPECT_EQ(server.connectionCount(), 1);
}

TEST(FileDownManagerTest, TheFirstRecordOfANameWinsWhateverItsCase) {
    update::TFileDownManager registry;
    // The second name differs from the first only in case, so it is refused and leaves the first
    // record unchanged.
    EXPECT_TRUE(registry.AddFile(u"Patch.dll"_s, u"http://one/"_s, catalogue::dkAlbum, true, false,
                                 u"data"_s));
    EXPECT_FALSE(registry.AddFile(u"PATCH.DLL"_s, u"http://two/"_s, catalogue::dkHttp, false, false,
                                  u"other"_s));
    EXPECT_EQ(registry.Count(), 1);
    for (const QString& name : {u"patch.dll"_s, u"PATCH.dll"_s}) {
        const update::TFileItem* found = registry.FindFile(name);
        ASSERT_TRUE(found);
        // The stored name is in upper case and equals the one the refused call gave, so it cannot
        // tell the two records apart. The address, kind, zip flag and path below do.
        EXPECT_EQ(found->FileName, u"PATCH.DLL"_s);
        EXPECT_EQ(found->Url, u"http://one/"_s);
        EXPECT_EQ(found->DownKind, catalogue::dkAlbum);
        EXPECT_TRUE(found->Zip);
        EXPECT_EQ(found->Path, u"data"_s);
        EXPECT_EQ(found->State, update::ftNormal);
    }
    EXPECT_EQ(registry.FindFile(u"other.dll"_s), nullptr);
}
