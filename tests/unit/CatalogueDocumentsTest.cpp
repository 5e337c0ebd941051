/*
 * Loads JSON documents into the catalogue classes and checks what becomes of their members,
 * including members that are missing, of another type or out of range. A server list goes through
 * two stages: its groups are kept in Srvlist and then turned into servers, which are added to
 * ServerList. Loading does not empty ServerList first, so the counts depend on the loads made
 * before on the same object. The scrambled document is made from the compiled-in substitution
 * table, and run-log captures check what is reported and how much.
 */
#include "catalogue/JsonMembers.h"
#include "catalogue/ServerConfiguration.h"
#include "config/BuildSettings.h"
#include "support/RunLogCapture.h"

#include <QJsonDocument>
#include <gtest/gtest.h>
#include <optional>

using namespace catalogue;

namespace {

// Text that is not a JSON object gives an empty object here, so a slip in a test document shows up
// as missing members.
QJsonObject object(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

ServerConfiguration model() {
    return ServerConfiguration(config::BuildSettings::compiledIn().ModSubstitution);
}

// Each character of the text written with the first code unit that stands for it.
QString scramble(const QString& text) {
    // The table maps code units to characters, so writing scrambled text means searching it
    // backwards by value.
    const auto& table = config::BuildSettings::compiledIn().ModSubstitution;
    QString out;
    for (QChar c : text) {
        // Zero stands for "not found"; such a character is copied as it is.
        char16_t unit = 0;
        // Several code units may stand for one character. Taking the smallest makes the result
        // independent of the table's order: with 4E01 and 4E00 both for 'a', the letter becomes
        // 4E00.
        for (auto it = table.begin(); it != table.end(); ++it)
            if (it.value() == c && (unit == 0 || it.key() < unit))
                unit = it.key();
        out += unit ? QChar(unit) : c;
    }
    return out;
}

// Holds copies of the fields the test compares, so a mismatch is reported by field.
struct ServerRow {
    QString group, name, host;
    int port;
    QString srvid;
    int state;
};

QList<ServerRow> rows(ServerConfiguration& info) {
    QList<ServerRow> list;
    for (int i = 0; i < info.ServerList().Count(); ++i) {
        const ServerEntry* s = info.ServerList().Items(i);
        list.append({s->GroupName, s->DisplayName, s->Host, s->Port, s->Srvid, s->State});
    }
    return list;
}

} // namespace

TEST(JsonMembers, TextAndIntegerReadingRules) {
    const QJsonObject o = object(R"({"s":"x","n":12,"f":2.5,"g":3.5,"h":-2.5,"t":true,"z":false,
        "digits":"42","neg":"-7","letters":"ab","spaced":" 4","big":3e10,"o":{"a":1},"nul":null})");
    // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. Digits in a
    // string count as a number, but a leading space makes it 0, as does a value too large for 32
    // bits, such as 3e10. As text, an object is compact JSON and null is the word "null", while a
    // missing member is empty.
    const struct {
        const char* name;
        const char* text;
        qint32 integer;
    } cases[] = {
        {"s", "x", 0},          {"n", "12", 12},      {"f", "2.5", 2},
        {"g", "3.5", 4},        {"h", "-2.5", -2},    {"t", "true", 1},
        {"z", "false", 0},      {"digits", "42", 42}, {"neg", "-7", -7},
        {"letters", "ab", 0},   {"spaced", " 4", 0},  {"big", "30000000000", 0},
        {"o", R"({"a":1})", 0}, {"nul", "null", 0},   {"missing", "", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readText(o, QString::fromLatin1(c.name)), QString::fromUtf8(c.text)) << c.name;
        EXPECT_EQ(readInteger(o, QString::fromLatin1(c.name)), c.integer) << c.name;
    }
}

TEST(Modinfo, ReadsTheDocumentAndCopiesTheAddresses) {
    ServerConfiguration info = model();
    // The game type is passed in and changed by the load, so the caller's value carries over to
    // the next document.
    QString gameType = QStringLiteral("vq");
    // The types are mixed on purpose: srvlist is a number read as text, urlsuffix a string read as
    // a number, and the versions are fractions that get rounded. The second modData element must
    // have no effect.
    ASSERT_TRUE(info.LoadModInfoFromJSONString(QStringLiteral(R"({
        "resURL":"http://res/","resVer":"3","refer":"r","urlsuffix":"17","currVersion":2.5,
        "reviewVersion":3.5,"gameType":"vq25D",
        "modData":[{"id":1,"name":"n","srvlist":12345,"winURL":"http://win/","noticeURL":"http://notice/",
                    "homeURL":"http://home/","helpURL":"http://help/"},
                   {"srvlist":"http://second/"}]})"),
                                               gameType));
    const ModInfo& m = info.Modinfo();
    EXPECT_EQ(gameType, QStringLiteral("vq25D"));
    EXPECT_EQ(m.urlsuffix, 17);
    EXPECT_EQ(m.currVersion, 2);
    EXPECT_EQ(m.reviewVersion, 4);
    EXPECT_EQ(m.ServerLstUrl(), QStringLiteral("12345")); // only the first element, as text
    EXPECT_EQ(m.ModeItemAray.id, QStringLiteral("1"));
    EXPECT_EQ(m.WinUrl(), QStringLiteral("http://win/"));
    // The addresses are kept under other names: noticeURL becomes LoginURL, homeURL fills both
    // PayURL and HomeURL, and helpURL becomes ContactURL.
    EXPECT_EQ(info.LoginURL, QStringLiteral("http://notice/"));
    EXPECT_EQ(info.PayURL, QStringLiteral("http://home/"));
    EXPECT_EQ(info.HomeURL, QStringLiteral("http://home/"));
    EXPECT_EQ(info.ContactURL, QStringLiteral("http://help/"));

    // A later "vq" does not switch back; a document without modData keeps the address.
    ASSERT_TRUE(info.LoadModInfoFromJSONString(QStringLiteral(R"({"gameType":"vq"})"), gameType));
    EXPECT_EQ(gameType, QStringLiteral("vq25D"));
    EXPECT_EQ(info.Modinfo().ServerLstUrl(), QStringLiteral("12345"));
}

TEST(Modinfo, RefusesEmptyAndNonJsonTextsButKeepsTheirDigest) {
    ServerConfiguration info = model();
    QString gameType = QStringLiteral("vq");
    EXPECT_FALSE(info.LoadModInfoFromJSONString(QString(), gameType));
    // This is the MD5 of zero bytes in capital hex, so the digest is set although the text was
    // refused.
    EXPECT_EQ(info.ModInfoMd5(), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
    EXPECT_FALSE(info.LoadModInfoFromJSONString(QStringLiteral("<html>busy</html>"), gameType));
    EXPECT_TRUE(
        info.LoadModInfoFromJSONString(QStringLiteral("[1,2]"), gameType)); // parses; no members
}

TEST(Modinfo, ReadsAScrambledDocument) {
    const QString plain = QStringLiteral(
        R"({"gameType":"vq25D","modData":[{"srvlist":"http://127.0.0.1:8080/gsl/main/srv_1.json"}]})");
    const QString scrambled = scramble(plain);
    // If the table covered none of these characters, the text would stay plain and the test would
    // prove nothing.
    ASSERT_NE(scrambled, plain);
    // The reversal is checked by itself first, so a failure further down points at the loading.
    EXPECT_EQ(UnscrambleModText(scrambled, config::BuildSettings::compiledIn().ModSubstitution),
              plain);

    ServerConfiguration info = model();
    QString gameType = QStringLiteral("vq");
    // The scrambled text goes in as it is; the load has to unscramble it by itself.
    ASSERT_TRUE(info.LoadModInfoFromJSONString(scrambled, gameType));
    EXPECT_EQ(gameType, QStringLiteral("vq25D"));
    EXPECT_EQ(info.Modinfo().ServerLstUrl(),
              QStringLiteral("http://127.0.0.1:8080/gsl/main/srv_1.json"));
}

TEST(ServerListDocument, TurnsEntriesIntoServers) {
    ServerConfiguration info = model();
    // Four entries must not appear: the one with state 5, the one without a port, the one without
    // a state, and the one whose tag 7 belongs to no group. Numbers come both bare and as strings,
    // and "+7300" is accepted as 7300.
    ASSERT_TRUE(info.LoadServerListFromJSONString(QStringLiteral(R"({
        "srvRoot":"zone9",
        "serverGroup":[{"tag":1,"name":"电信区"},{"tag":2,"name":"网通区"},{"tag":1,"name":"双线"}],
        "custom":{"hideCopyright":1},
        "serverData":[
            {"tag":1,"srvid":"11","srvname":"A","mainsrvid":1203,"port":"7100","state":2},
            {"tag":1,"srvid":"12","srvname":"B","srvip":"10.0.0.2","port":7100,"proxyport":"7200","state":"1"},
            {"tag":1,"srvid":"13","srvname":"C","srvip":"10.0.0.3","port":"7100","proxyport":"","state":3},
            {"tag":2,"srvid":"21","srvname":"hidden","srvip":"h","port":"7000","state":"5"},
            {"tag":2,"srvid":"22","srvname":"noport","srvip":"h","state":1},
            {"tag":2,"srvid":"23","srvname":"nostate","srvip":"h","port":"1"},
            {"tag":2,"srvid":"24","srvname":"D","srvip":"h","port":"+7300","state":4},
            {"tag":7,"srvid":"99","srvname":"orphan","srvip":"h","port":"1","state":1}]})")));
    // Groups keep their order, but the servers within one come out in reverse order of serverData.
    // Tag 1 is used by two groups, so A, B and C are listed in both. A has no srvip, so its host
    // is put together from mainsrvid and srvRoot as s1203-zone9. B is listed with its proxyport
    // 7200 instead of 7100, while the empty proxyport of C changes nothing.
    const QList<ServerRow> expected = {
        {QStringLiteral("电信区"), QStringLiteral("C"), QStringLiteral("10.0.0.3"), 7100,
         QStringLiteral("13"), 3},
        {QStringLiteral("电信区"), QStringLiteral("B"), QStringLiteral("10.0.0.2"), 7200,
         QStringLiteral("12"), 1},
        {QStringLiteral("电信区"), QStringLiteral("A"), QStringLiteral("s1203-zone9"), 7100,
         QStringLiteral("11"), 2},
        {QStringLiteral("网通区"), QStringLiteral("D"), QStringLiteral("h"), 7300,
         QStringLiteral("24"), 4},
        {QStringLiteral("双线"), QStringLiteral("C"), QStringLiteral("10.0.0.3"), 7100,
         QStringLiteral("13"), 3},
        {QStringLiteral("双线"), QStringLiteral("B"), QStringLiteral("10.0.0.2"), 7200,
         QStringLiteral("12"), 1},
        {QStringLiteral("双线"), QStringLiteral("A"), QStringLiteral("s1203-zone9"), 7100,
         QStringLiteral("11"), 2},
    };
    const QList<ServerRow> actual = rows(info);
    // The sizes must agree before the loop indexes both lists.
    ASSERT_EQ(actual.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].group, expected[i].group) << i;
        EXPECT_EQ(actual[i].name, expected[i].name) << i;
        EXPECT_EQ(actual[i].host, expected[i].host) << i;
        EXPECT_EQ(actual[i].port, expected[i].port) << i;
        EXPECT_EQ(actual[i].srvid, expected[i].srvid) << i;
        EXPECT_EQ(actual[i].state, expected[i].state) << i;
    }
    // Item 0 is server C, whose state is 3.
    EXPECT_EQ(info.ServerList().Items(0)->ImageIndex(), 1);
    EXPECT_EQ(info.Srvlist().Fcustom.hideCopyright, 1);
}

TEST(ServerListDocument, PortsOutsideTheTcpRangeAreLeftOutAndNamed) {
    // The rows sit on both sides of the limits 1 and 65535. A proxyport that is not empty decides
    // alone: 7100 with proxyport 70000 is left out, while 70000 with proxyport 7200 is listed with
    // 7200.
    const struct {
        const char* port;
        const char* proxyport;
        std::optional<int> listed; // the port the server is listed with; none: left out
    } cases[] = {
        {"1", "", 1},
        {"65535", "", 65535},
        {"0", "", std::nullopt},
        {"-5", "", std::nullopt},
        {"65536", "", std::nullopt},
        {"70000", "", std::nullopt},
        {"7100", "70000", std::nullopt},
        {"70000", "7200", 7200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.port) + "/" + c.proxyport);
        testsupport::RunLogCapture log;
        ServerConfiguration info = model();
        // A bad port costs only the server its place; the document still loads successfully.
        ASSERT_TRUE(info.LoadServerListFromJSONString(
            QStringLiteral(R"({"serverGroup":[{"tag":1,"name":"电信"}],"custom":{},
                "serverData":[{"tag":1,"srvid":"7","srvname":"一区","srvip":"h","port":"%1",
                               "proxyport":"%2","state":1}]})")
                .arg(QString::fromLatin1(c.port), QString::fromLatin1(c.proxyport))));
        const QString lines = log.lines().join(u'\n');
        if (c.listed) {
            ASSERT_EQ(info.ServerList().Count(), 1);
            EXPECT_EQ(info.ServerList().Items(0)->Port, *c.listed);
            EXPECT_FALSE(lines.contains(QStringLiteral("[Error]"))) << lines.toStdString();
        } else {
            EXPECT_EQ(info.ServerList().Count(), 0);
            // The log has to name the port that was judged, which is the proxyport unless that is
            // empty.
            const QString port = QString::fromLatin1(*c.proxyport ? c.proxyport : c.port);
            EXPECT_TRUE(lines.contains(QStringLiteral("[Error] 0-0 电信-一区 端口 %1").arg(port)))
                << lines.toStdString();
        }
    }
}

TEST(ServerListDocument, EmptyAndBrokenTextsAndMissingMembers) {
    ServerConfiguration info = model();
    // The server has no srvid and is listed all the same.
    const QString doc = QStringLiteral(
        R"({"serverGroup":[{"tag":1,"name":"G"}],"custom":{},"serverData":[{"tag":1,"srvname":"S","srvip":"h","port":"1","state":1}]})");
    ASSERT_TRUE(info.LoadServerListFromJSONString(doc));
    ASSERT_EQ(info.ServerList().Count(), 1);
    // An empty text keeps the groups, which are turned into servers again.
    EXPECT_FALSE(info.LoadServerListFromJSONString(QString()));
    // The one server is added a second time, because the list is not emptied before the kept
    // groups are gone through.
    EXPECT_EQ(info.ServerList().Count(), 2);
    // A text that is not JSON leaves no groups.
    EXPECT_FALSE(info.LoadServerListFromJSONString(QStringLiteral("{oops")));
    EXPECT_EQ(info.Srvlist().Count(), 0);
    // With no groups left nothing is added, and the two servers from before stay.
    EXPECT_EQ(info.ServerList().Count(), 2);
    // Answers that are not server lists fail, so the cached list is kept.
    for (const char* other : {R"({"code":403,"msg":"forbidden"})", R"({"resVer":"1"})", "[]"}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(info.LoadServerListFromJSONString(QString::fromUtf8(other)));
        EXPECT_EQ(info.Srvlist().Count(), 0);
        EXPECT_EQ(info.ServerList().Count(), 2);
    }
    // A document with only some of the members: no servers, no failure.
    EXPECT_TRUE(info.LoadServerListFromJSONString(QStringLiteral(R"({"custom":{}})")));
    EXPECT_EQ(info.Srvlist().Count(), 0);
    // Groups with an empty serverData: groups, no servers.
    EXPECT_TRUE(info.LoadServerListFromJSONString(
        QStringLiteral(R"({"serverGroup":[{"tag":1,"name":"G"}],"custom":{},"serverData":[]})")));
    EXPECT_EQ(info.Srvlist().Count(), 1);
    // The group has no servers to add, so the count is still that of the first two loads.
    EXPECT_EQ(info.ServerList().Count(), 2);
}

TEST(Modinfo, UpdatesMemberCarriesUpdateItemsAndLauncherFields) {
    // One form of the updates member and what loading it should leave behind.
    struct Case {
        const char* name;
        QString updates; // the member's JSON text; empty: absent
        int items;       // update items after loading
        QString loginVerUrl;
        QStringList logged; // run-log lines that must appear
    };
    const QString item =
        QStringLiteral(R"({"Url":"http://x/a.dll","FileName":"a.dll","DownType":"dtBackground"})");
    // A member that is not known is only logged, and the items beside it are kept. A known member
    // of the wrong type, such as LoginVerURL 7, makes the whole updates member invalid, so even
    // its good item is dropped and the count is 0.
    const QList<Case> cases = {
        {"absent", {}, 0, {}, {}},
        {"items and launcher fields",
         QStringLiteral(R"({"UpdateItems":[%1,%1],"LoginVerURL":"http://x/l.exe",)"
                        R"("LoginVerMD5":"ABC","LoginVerFile":"l.exe","LoginVerKind":"dkHttp",)"
                        R"("LoginVerZip":false})")
             .arg(item),
         2,
         QStringLiteral("http://x/l.exe"),
         {}},
        {"other members ignored",
         QStringLiteral(R"({"UpdateItems":[%1],"MaxClient":9})").arg(item),
         1,
         {},
         {QStringLiteral("updates 忽略成员 MaxClient")}},
        {"not an object", QStringLiteral("[1]"), 0, {}, {QStringLiteral("updates 无效")}},
        {"wrong type changes nothing",
         QStringLiteral(R"({"UpdateItems":[%1],"LoginVerURL":7})").arg(item),
         0,
         {},
         {QStringLiteral("updates 无效")}},
    };
    for (const Case& c : cases) {
        testsupport::RunLogCapture log;
        ServerConfiguration info = model();
        QString gameType;
        // Without updates the document still has another member, so it remains a valid mod info
        // text.
        const QString document =
            c.updates.isEmpty() ? QStringLiteral(R"({"resVer":"1"})")
                                : QStringLiteral(R"({"resVer":"1","updates":%1})").arg(c.updates);
        // Loading succeeds in every case; an invalid updates member shows only in the log and in
        // the empty results.
        ASSERT_TRUE(info.LoadModInfoFromJSONString(document, gameType)) << c.name;
        EXPECT_EQ(info.UpdateItems().Count(), c.items) << c.name;
        EXPECT_EQ(info.LoginVerURL, c.loginVerUrl) << c.name;
        if (c.items > 0) {
            // The document's "dtBackground" has to arrive as this category.
            EXPECT_EQ(info.UpdateItems().Items(0)->DownType, UpdateCategory::Background) << c.name;
        }
        const QString lines = log.lines().join(u'\n');
        for (const QString& expected : c.logged)
            EXPECT_TRUE(lines.contains(expected)) << c.name << ": " << lines.toStdString();
    }
}

TEST(CatalogueDocuments, LargeDocumentsLeaveTheRunLogSmall) {
    testsupport::RunLogCapture log;
    QString servers;
    // Both %1 in the template take the same number, so each server gets its own name and host.
    for (int i = 0; i < 5000; ++i)
        servers +=
            QStringLiteral(R"({"tag":1,"srvname":"S%1","srvip":"h%1","port":"1","state":1},)")
                .arg(i);
    // The comma after the last entry would make the array invalid JSON.
    servers.chop(1);
    ServerConfiguration info = model();
    ASSERT_TRUE(info.LoadServerListFromJSONString(
        QStringLiteral(R"({"serverGroup":[{"tag":1,"name":"G"}],"custom":{},"serverData":[%1]})")
            .arg(servers)));
    EXPECT_EQ(info.ServerList().Count(), 5000);
    ModInfo modinfo;
    QString gameType;
    // The address alone has 200000 characters, ten times what the whole log may hold below, so it
    // cannot be logged in full.
    modinfo.InitModinfo(QStringLiteral(R"({"resURL":"%1"})").arg(QString(200000, u'x')), gameType,
                        config::BuildSettings::compiledIn().ModSubstitution);

    const QStringList lines = log.lines();
    qsizetype characters = 0;
    for (const QString& line : lines)
        characters += line.size();
    EXPECT_LT(lines.size(), 200);
    EXPECT_LT(characters, 20000);
    // Of 5000 servers, 4900 are covered by this one summary line, which leaves 100 outside it.
    EXPECT_TRUE(lines.contains(QStringLiteral("InitServerLst child node servip: 4900 more")));
}
