/*
 * Drives the update runner in-process against a fake HTTP server and checks the files it leaves,
 * what it tells its progress listener and what reaches the run log. A test registers replies, adds
 * items to the shared configuration and then runs one category; the recorded calls and the home
 * folder are the evidence. The last test stands apart and checks the registry of on-demand items
 * without any network.
 */
#include "update/UpdateItemRunner.h"

#include "crypto/MD5.h"
#include "net/HttpClient.h"
#include "peers/FakeHttpServer.h"
#include "support/BmpPicture.h"
#include "support/Checked.h"
#include "support/Files.h"
#include "support/RunLogCapture.h"
#include "support/ZipBuilder.h"
#include "update/OnDemandItems.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using catalogue::ServerConfiguration;
using catalogue::UpdateItem;
using peers::FakeHttpServer;
using testsupport::readFileBytes;
using testsupport::writeFileBytes;
using update::UpdateItemRunner;
using namespace Qt::StringLiterals;

namespace {

class UpdateItemRunnerTest : public ::testing::Test {
protected:
    UpdateItemRunnerTest()
        : server([this](const peers::ReceivedRequest& request) {
              // Replies are looked up at the time of the request, so a test may register them
              // after the server has started. A path without a reply gets a 404, which is how the
              // tests make a download fail.
              return routes.value(request.url().path(),
                                  FakeHttpServer::Reply(404, "missing", "text/plain"));
          }) {}

    QString url(QAnyStringView path) const { return server.baseUrl() + path.toString(); }
    void serve(QAnyStringView path, const QByteArray& body) {
        routes.insert(path.toString(),
                      FakeHttpServer::Reply(200, body, "application/octet-stream"));
    }
    // Ends with a slash so that file names can be appended directly.
    QString home() const { return QDir::cleanPath(homeDir.path()) + u'/'; }
    // Returns the item inside the configuration, so a test can still set Path, Zip or Code on it
    // before the run.
    UpdateItem* add(catalogue::DownloadKind kind, catalogue::UpdateCategory type,
                    QAnyStringView path, QAnyStringView fileName, bool enabled = true) {
        UpdateItem* item = info.UpdateItems().Add();
        item->DownKind = kind;
        item->DownType = type;
        item->Url = url(path);
        item->FileName = fileName.toString();
        item->setEnable(enabled);
        return item;
    }

    // What the status panel would be told.
    struct Recorded : update::ProgressListener {
        QStringList events;
        QStringList prints;
        QStringList errors;
        std::pair<qint64, qint64> steps;
        QStringList failed;
        QString file;
        // Errors are kept apart from ordinary lines, so a test can tell that a failure was
        // reported as one.
        void Print(const QString& text, runlog::MessageKind kind) override {
            (kind == runlog::MessageKind::Error ? errors : prints).append(text);
        }
        // Later calls overwrite earlier ones, so after a run this holds the final count.
        void stepsChanged(qint64 done, qint64 count) override { steps = {done, count}; }
        void fileStarted(const QString& name) override {
            file = name;
            events.append(u"fileStarted"_s);
        }
        void fileProgressed(qint64 position, qint64 size) override {
            // Uses the name from the latest fileStarted, which gives texts such as "album.bin
            // 0/2". Progress reported before any start would appear without a name.
            events.append(u"%1 %2/%3"_s.arg(file).arg(position).arg(size));
        }
        void fileFinished() override { events.append(u"fileFinished"_s); }
        void finished(const base::Status& result) override {
            events.append(result ? u"finished"_s : u"failed: "_s + result.error());
        }
    };
    // Builds a new runner for each call but hands it the fixture's one HTTP client and
    // configuration, which lets a test run two categories one after the other.
    Recorded run(catalogue::UpdateCategory type, base::Status* status = nullptr) {
        // Declared before the runner, so the listener still exists while the runner is destroyed.
        Recorded recorded;
        UpdateItemRunner manager(info, {http, url("/360"), url("/album/picture/detail/")});
        manager.setHomePath(QDir::cleanPath(homeDir.path()));
        manager.setProgressListener(&recorded);
        // A successful result carries the names of the items that failed. An error means that the
        // run as a whole did not work, so the two outcomes are recorded separately.
        const auto done = manager.DownloadBy(type);
        if (status)
            *status = done ? base::success() : base::Status::failure(done.error());
        if (done)
            recorded.failed = *done;
        return recorded;
    }

    QTemporaryDir homeDir;
    // Must stay declared before the server, whose handler reads it: members are built in this
    // order and destroyed in reverse.
    QHash<QString, FakeHttpServer::Reply> routes;
    FakeHttpServer server;
    net::HttpClient http;
    ServerConfiguration info;
};

} // namespace

TEST_F(UpdateItemRunnerTest, RunsEnabledItemsOfOneCategoryInOrderAndAFailingItemDoesNotStopIt) {
    serve("/sys1.dll", "one");
    serve("/sys3.dll", "three");
    serve("/bg.dll", "background");
    // An album takes three stages: this page gives the sign S, the detail address with S appended
    // lists two pictures, and their payloads "album " and "file" join to "album file".
    serve("/album", "picSign: 'S'");
    serve("/album/picture/detail/S",
          "[{\"picture_name\":\"1\",\"img_src_ac\":\"" + url("/p1.bmp").toUtf8() +
              "\"},{\"picture_name\":\"2\",\"img_src_ac\":\"" + url("/p2.bmp").toUtf8() + "\"}]");
    serve("/p1.bmp", testsupport::BmpPicture{"album "}.build());
    serve("/p2.bmp", testsupport::BmpPicture{"file"}.build());
    // Present on disk but not served. Its Code below is the MD5 of these bytes, so the runner must
    // see it as current; a download attempt would get a 404 and put it among the failures.
    writeFileBytes(home() + u"current.dll"_s, "current");

    add(catalogue::DownloadKind::Http, catalogue::UpdateCategory::System, "/sys1.dll", "sys1.dll");
    add(catalogue::DownloadKind::Http, catalogue::UpdateCategory::System, "/gone.dll", "gone.dll");
    // The address is one that works for the first item, so the path that climbs out of the home
    // folder is what makes this item fail.
    add(catalogue::DownloadKind::Http, catalogue::UpdateCategory::System, "/sys1.dll", "escape.dll")
        ->Path = u"..\\.."_s;
    add(catalogue::DownloadKind::Http, catalogue::UpdateCategory::Background, "/bg.dll", "bg.dll");
    add(catalogue::DownloadKind::Http, catalogue::UpdateCategory::System, "/sys1.dll",
        "disabled.dll", false);
    // A kind made from a bare number. The item is expected among the seven steps, but not among
    // the failures.
    add(static_cast<catalogue::DownloadKind>(9), catalogue::UpdateCategory::System, "/x",
        "unknown.dll");
    add(catalogue::DownloadKind::Album, catalogue::UpdateCategory::System, "/album", "album.bin");
    add(catalogue::DownloadKind::Http, catalogue::UpdateCategory::System, "/current.dll",
        "current.dll")
        ->Code = testsupport::checked(crypto::MD5FileHex(home() + u"current.dll"_s));
    // Placed last, after both failing items, so its file shows that the run reached the end.
    add(catalogue::DownloadKind::Http, catalogue::UpdateCategory::System, "/sys3.dll", "sys3.dll");
    info.setResFolder({});

    base::Status status = base::success();
    const Recorded system = run(catalogue::UpdateCategory::System, &status);
    // Two items fail, yet the run itself counts as a success.
    ASSERT_TRUE(status.ok()) << status.error().toStdString();
    EXPECT_EQ(readFileBytes(home() + u"sys1.dll"_s), "one");
    EXPECT_EQ(readFileBytes(home() + u"sys3.dll"_s), "three");
    EXPECT_EQ(readFileBytes(home() + u"album.bin"_s), "album file");
    EXPECT_FALSE(QFileInfo::exists(home() + u"bg.dll"_s));
    EXPECT_FALSE(QFileInfo::exists(home() + u"disabled.dll"_s));
    // A failure line reads as one, not as progress.
    EXPECT_TRUE(system.errors.contains(u"更新失败：gone.dll"_s));
    // What failed is named; the rest counts as current.
    EXPECT_EQ(system.failed, QStringList({u"gone.dll"_s, u"escape.dll"_s}));
    // A current file gets the checking line and no updating line.
    EXPECT_EQ(system.prints.filter(u"current.dll"_s), QStringList{u"正在检查：current.dll"_s});

    // Seven system items run (the disabled one does not), and the steps end
    // at seven of seven; the album tells its picture count before the first.
    EXPECT_EQ(system.events.count(u"fileStarted"_s), 7);
    EXPECT_EQ(system.events.count(u"fileFinished"_s), 7);
    // For an album the progress counts pictures, not bytes: two pictures go from 0/2 to 2/2.
    EXPECT_TRUE(system.events.contains(u"album.bin 0/2"_s));
    EXPECT_TRUE(system.events.contains(u"album.bin 2/2"_s));
    EXPECT_EQ(system.steps, (std::pair<qint64, qint64>{7, 7}));
    // The names of the failed items are joined in the order in which they ran.
    EXPECT_EQ(system.events.last(), u"failed: gone.dll、escape.dll"_s);

    const Recorded background = run(catalogue::UpdateCategory::Background);
    EXPECT_EQ(readFileBytes(home() + u"bg.dll"_s), "background");
    EXPECT_EQ(background.steps, (std::pair<qint64, qint64>{1, 1}));
    EXPECT_EQ(background.events.last(), u"finished"_s);
    // Every tool of both runs, pages and pictures included, fetched over one connection.
    EXPECT_EQ(server.connectionCount(), 1);
}

// A failed item's reason reaches the run log once: in the runner's line.
TEST_F(UpdateItemRunnerTest, AFailedItemsReasonIsLoggedOnceByTheRunner) {
    serve("/plain.dll", "plain");
    // The archive also holds the wanted good.dll, but the entry that climbs out of the folder
    // makes the whole item fail.
    serve("/unsafe.zip", testsupport::ZipBuilder()
                             .addFile("good.dll", "good")
                             .addFile("../../escaped.dll", "bad")
                             .build());
    add(catalogue::DownloadKind::Http, catalogue::UpdateCategory::System, "/plain.dll",
        "escape.dll")
        ->Path = u"..\\.."_s;
    add(catalogue::DownloadKind::Http, catalogue::UpdateCategory::System, "/unsafe.zip", "good.dll")
        ->Zip = true;
    add(catalogue::DownloadKind::Http, catalogue::UpdateCategory::System, "/gone.dll", "gone.dll");
    info.setResFolder({});

    // Has to exist before the run starts, since the lines are collected while it lives.
    const testsupport::RunLogCapture log;
    const Recorded system = run(catalogue::UpdateCategory::System);
    EXPECT_EQ(system.failed, QStringList({u"escape.dll"_s, u"good.dll"_s, u"gone.dll"_s}));
    // The first two texts are the reasons themselves. For gone.dll just the address and the colon
    // are fixed, and what follows is left open.
    const std::pair<QString, QString> failures[] = {
        {u"escape.dll"_s, u"..\\.. is refused: leaves the folder"_s},
        {u"good.dll"_s, u"../../escaped.dll: leaves the folder"_s},
        {u"gone.dll"_s, url("/gone.dll") + u": "_s},
    };
    const QStringList lines = log.lines();
    for (const auto& [item, reason] : failures) {
        // Searches all captured lines for the reason, so a second report from a lower layer would
        // raise the count to 2.
        const QStringList told = lines.filter(reason);
        EXPECT_EQ(told.size(), 1) << lines.join(u'\n').toStdString();
        // The emptiness test protects told[0], because the EXPECT above does not stop the test
        // when nothing was found.
        EXPECT_TRUE(!told.isEmpty() && told[0].startsWith(u"更新未完成 %1: %2"_s.arg(item, reason)))
            << lines.join(u'\n').toStdString();
    }
}

TEST(OnDemandItemsTest, TheFirstRecordOfANameWinsWhateverItsCase) {
    update::OnDemandItems registry;
    EXPECT_TRUE(registry.AddFile(u"Patch.dll"_s, u"http://one/"_s, catalogue::DownloadKind::Album,
                                 true, false, u"data"_s));
    // Differs from the first record only in the case of its name, and in all its other values, so
    // the fields checked below tell which record was kept.
    EXPECT_FALSE(registry.AddFile(u"PATCH.DLL"_s, u"http://two/"_s, catalogue::DownloadKind::Http,
                                  false, false, u"other"_s));
    EXPECT_EQ(registry.Count(), 1);
    for (const QString& name : {u"patch.dll"_s, u"PATCH.dll"_s}) {
        const update::OnDemandItem* found = registry.FindFile(name);
        // Stops the test on a null result, which FindFile gives for an unknown name, before the
        // fields are read.
        ASSERT_TRUE(found);
        // The name is expected in upper case although the first record was added as "Patch.dll",
        // while the fields below keep that record's values.
        EXPECT_EQ(found->FileName, u"PATCH.DLL"_s);
        EXPECT_EQ(found->Url, u"http://one/"_s);
        EXPECT_EQ(found->DownKind, catalogue::DownloadKind::Album);
        EXPECT_TRUE(found->Zip);
        EXPECT_EQ(found->Path, u"data"_s);
        // AddFile is given no state, so this is the one a new record starts with.
        EXPECT_EQ(found->State, update::OnDemandState::Normal);
    }
    EXPECT_EQ(registry.FindFile(u"other.dll"_s), nullptr);
}
