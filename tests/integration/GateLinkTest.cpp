#include "gate/GateLink.h"

#include "catalogue/MemoryServerTree.h"
#include "peers/FakeHttpServer.h"
#include "peers/FakeLoginGate.h"
#include "runlog/RunLog.h"
#include "support/RecordingPrinter.h"
#include "support/RecordingPrompts.h"
#include "support/RunLogCapture.h"
#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace gate;
using testsupport::waitUntil;

namespace {

// Records the state asked for by each call, so tests can check the order of switches as well as
// the last one. The return value tells the link whether a QQ or WeChat button took part, which
// decides whether disabling also stops the third-party poll.
struct Buttons : IAccountButtons {
    bool setAccountButtonsEnabled(bool enabled, bool qq, bool weChat) override {
        history.append(enabled);
        includedQQ = qq;
        includedWeChat = weChat;
        return hasThirdPartyButton;
    }
    bool hasThirdPartyButton = false;
    bool includedQQ = false;
    bool includedWeChat = false;
    // False until the first call, so a link that never touched the buttons reads the same as one
    // that disabled them; check history to tell the two apart.
    bool enabled() const { return !history.isEmpty() && history.constLast(); }
    QList<bool> history;
};

// Writes each dialog call into one list, so a test proves both which dialog was steered and that
// no other call came with it.
struct Dialogs : IAccountDialogs {
    void closeNewAccount() override { actions.append(QStringLiteral("close new account")); }
    void enableNewAccountOk() override { actions.append(QStringLiteral("enable sbOK")); }
    void closeChangePassword() override { actions.append(QStringLiteral("close change password")); }
    void enableChangePasswordSubmit() override {
        actions.append(QStringLiteral("enable change btnOK"));
    }
    void closeGetBackPassword() override { actions.append(QStringLiteral("close get back")); }
    void enableGetBackPasswordSubmit() override {
        actions.append(QStringLiteral("enable get back btnOK"));
    }
    QStringList actions;
};

// Member order matters here: C++ initialises members in declaration order, and m_link is given the
// settings, keys, coder, cache and recorders declared above it. Moving m_link up would hand it
// objects that are not built yet. The buttons and dialogs also stand before it, so they are
// destroyed after the link that holds their pointers.
class GateLinkTest : public ::testing::Test {
protected:
    GateLinkTest()
        : m_local(m_dir.path() + QDir::separator(), QStringLiteral("gate"), m_keys),
          m_link(
              {m_settings, m_keys, m_coder, m_cache, m_local, m_printer, m_prompts},
              [this] { return m_checkVer; }, [this] { ++m_pollStops; }) {
        m_link.setAccountButtons(&m_buttons);
        m_link.setAccountDialogs(&m_dialogs);
        // Entries carry the key encrypted with the master key. Replies from the gate are built
        // with the plain "server-key-A", so the link has to decrypt the entry's key before it can
        // read them.
        m_serverKey = m_keys.MasterEncryptString(QStringLiteral("server-key-A"));
    }

    // The id is text here but ends up as a number in SelectedServerId, so pass digits. It also
    // ends the display name: "42" gives "一区42".
    catalogue::ServerEntry* addServer(const QString& host, int port, const QString& srvid) {
        catalogue::ServerEntry* server = m_model.ServerList().Add();
        server->Host = host;
        server->Port = port;
        server->Srvid = srvid;
        server->DisplayName = QStringLiteral("一区") + srvid;
        server->Key = m_serverKey;
        return server;
    }

    // Adds a fresh group on each call. With a null server it returns the group itself, a node that
    // carries no server.
    catalogue::ITreeNode* nodeFor(catalogue::ServerEntry* server) {
        catalogue::ITreeNode* group = m_tree.addTopLevel(QStringLiteral("group"));
        return server ? group->addChild(server->DisplayName, server) : group;
    }

    // Waits for one more answer, accepted or not, than earlier calls have seen: the first call
    // waits for a total of 1, the second for 2. It counts answers at m_gate alone, so a server on
    // another gate would time out here. A failed ASSERT leaves this helper, not the calling test.
    void connectAndHandshake(catalogue::ServerEntry* server) {
        m_link.ConnectServer(nodeFor(server));
        ASSERT_TRUE(waitUntil([&] {
            return m_gate.acceptedAnswers() + m_gate.rejectedAnswers() == m_handshakes + 1;
        }));
        ++m_handshakes;
        ASSERT_TRUE(m_link.connected());
    }

    const config::BuildSettings& m_settings = config::BuildSettings::compiledIn();
    const config::KeyRing m_keys{m_settings};
    QTemporaryDir m_dir;
    SixBitCodec m_codec{m_settings.GateAlphabet};
    // Starts with the default password; after a handshake its password is the chosen server's
    // decrypted key.
    MessageCoder m_coder{m_codec, m_settings.GateDefaultPassword};
    AddressCache m_cache;
    localsettings::LocalSettings m_local;
    testsupport::RecordingPrinter m_printer;
    testsupport::RecordingPrompts m_prompts;
    Buttons m_buttons;
    Dialogs m_dialogs;
    catalogue::ServerConfiguration m_model;
    catalogue::MemoryServerTree m_tree;
    peers::FakeLoginGate m_gate{m_settings, m_keys};
    // Returned by the first callback given to the link; no test here changes it.
    bool m_checkVer = false;
    // Counts runs of the link's second callback, the one that stops the third-party poll.
    int m_pollStops = 0;
    GateLink m_link;
    QByteArray m_serverKey;
    int m_handshakes = 0;
};

} // namespace

// Follows one connection from the click to the answered token. The answer is the first frame sent,
// so it carries digit 0 and leaves 1 as the next digit. The buttons go off once and come on once,
// in that order.
TEST_F(GateLinkTest, ConnectsAnswersTheTokenAndRecordsTheChosenServer) {
    catalogue::ServerEntry* server =
        addServer(QStringLiteral("127.0.0.1"), m_gate.port(), QStringLiteral("42"));
    QList<const catalogue::ServerEntry*> connecting;
    QObject::connect(&m_link, &GateLink::serverConnecting,
                     [&](const catalogue::ServerEntry* item) { connecting.append(item); });
    connectAndHandshake(server);
    EXPECT_EQ(connecting, (QList<const catalogue::ServerEntry*>{server}));
    EXPECT_EQ(m_gate.acceptedAnswers(), 1);
    EXPECT_EQ(m_link.handshake(), Handshake::Answered);
    EXPECT_TRUE(m_gate.framesReceived().constFirst().startsWith("#0"));
    EXPECT_EQ(m_link.sequenceDigit(), 1);
    EXPECT_EQ(m_printer.texts(),
              (QStringList{QStringLiteral("正在连接服务器"), QStringLiteral("服务器状态良好")}));
    EXPECT_EQ(m_buttons.history, (QList<bool>{false, true}));
    EXPECT_EQ(m_link.chosenServer().name, QStringLiteral("一区42"));
    // The chosen server keeps the key in its encrypted form; the plain one shows up in the coder's
    // password, checked below.
    EXPECT_EQ(m_link.chosenServer().key, m_serverKey);
    EXPECT_EQ(m_link.chosenServer().address, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(m_link.chosenServer().port, m_gate.port());
    EXPECT_EQ(m_local.SelectedServerId, 42);
    EXPECT_EQ(m_coder.PassWord(), "server-key-A");
}

// A token that can't be read marks the handshake as failed but leaves the connection open, so a
// good token sent later on the same socket is still answered.
TEST_F(GateLinkTest, ACorruptTokenIsNotAnsweredAndTheNextOneIs) {
    m_gate.setTokenMode(peers::FakeLoginGate::TokenMode::Corrupt);
    m_link.ConnectServer(
        nodeFor(addServer(QStringLiteral("127.0.0.1"), m_gate.port(), QStringLiteral("1"))));
    ASSERT_TRUE(waitUntil([&] { return m_link.handshake() == Handshake::Failed; }));
    // The link stays silent on a bad token instead of sending a wrong answer.
    EXPECT_TRUE(m_gate.framesReceived().isEmpty());
    m_gate.send(m_gate.tokenFrame());
    ASSERT_TRUE(waitUntil([&] { return m_gate.acceptedAnswers() == 1; }));
    EXPECT_EQ(m_link.handshake(), Handshake::Answered);
}

// Each row sends one reply and expects one prompt and one dialog action. Idents 504, 506 and 508
// report success and close their dialog; 505, 507 and 509 report failure and enable its button
// again so the player can retry. The recog value picks the failure text, and an unlisted one such
// as 505 with 7 falls back to a general text that ends in "Code: 7".
TEST_F(GateLinkTest, RepliesShowTheirMessagesAndSteerTheDialogs) {
    connectAndHandshake(addServer(QStringLiteral("127.0.0.1"), m_gate.port(), QStringLiteral("1")));
    const QByteArray key("server-key-A");
    const struct {
        quint16 ident;
        qint32 recog;
        const char* message;
        runlog::PromptIcon icon;
        const char* action;
    } rows[] = {
        {504, 1,
         "您的帐号创建成功。\r请妥善保管您的帐号和密码，\r并且不要因任何原因把帐号和密码告诉任何其"
         "他人。",
         runlog::PromptIcon::None, "close new account"},
        {505, -2, "此帐号名被禁止使用！", runlog::PromptIcon::None, "enable sbOK"},
        {505, 0, "帐号 \"\" 已被其他的玩家使用了。\r请选择其它帐号名注册。",
         runlog::PromptIcon::None, "enable sbOK"},
        {505, 1, "验证码输入错误，请重新输入！！！", runlog::PromptIcon::None, "enable sbOK"},
        {505, 7, "帐号创建失败，请确认帐号是否包括空格、及非法字符！Code: 7",
         runlog::PromptIcon::None, "enable sbOK"},
        {506, 1, "密码修改成功。", runlog::PromptIcon::None, "close change password"},
        {507, -2, "此帐号被锁定！", runlog::PromptIcon::None, "enable change btnOK"},
        {507, -1, "输入的原始密码不正确！", runlog::PromptIcon::None, "enable change btnOK"},
        {507, 0, "输入的帐号不存在！！！", runlog::PromptIcon::None, "enable change btnOK"},
        {507, 3, "输入的新密码长度小于四位！", runlog::PromptIcon::None, "enable change btnOK"},
        {508, 1, "密码找回成功。", runlog::PromptIcon::None, "close get back"},
        {509, -3, "答案输入不正确！！！", runlog::PromptIcon::Error, "enable get back btnOK"},
        {509, -2, "此帐号被锁定！！！\r请稍候三分钟再重新执行此操作。", runlog::PromptIcon::Error,
         "enable get back btnOK"},
        {509, -1, "问题答案不正确！！！", runlog::PromptIcon::Error, "enable get back btnOK"},
        {509, 0, "输入的帐号不存在！！！", runlog::PromptIcon::Error, "enable get back btnOK"},
        {509, 9, "未知错误！", runlog::PromptIcon::Error, "enable get back btnOK"},
    };
    for (const auto& row : rows) {
        m_prompts.prompts.clear();
        m_dialogs.actions.clear();
        m_gate.send(m_gate.replyFrame(row.ident, row.recog, key));
        // Only the prompt is awaited, so the dialog action must have been recorded by the time the
        // prompt is seen. The ASSERT ends the test here, since reading prompts[0] from an empty
        // list would be invalid.
        ASSERT_TRUE(waitUntil([&] { return !m_prompts.prompts.isEmpty(); }))
            << row.ident << "/" << row.recog;
        EXPECT_EQ(m_prompts.prompts[0].text, QString::fromUtf8(row.message));
        EXPECT_EQ(m_prompts.prompts[0].caption, QStringLiteral("提示信息"));
        EXPECT_EQ(m_prompts.prompts[0].icon, row.icon);
        EXPECT_EQ(m_dialogs.actions, QStringList{QString::fromUtf8(row.action)});
    }
}

TEST_F(GateLinkTest, FramesAreCutFromTheStreamWhereverTheyFall) {
    connectAndHandshake(addServer(QStringLiteral("127.0.0.1"), m_gate.port(), QStringLiteral("1")));
    const QByteArray key("server-key-A");
    const QByteArray a = m_gate.replyFrame(506, 1, key);
    const QByteArray b = m_gate.replyFrame(508, 1, key);
    const QByteArray ignored = m_gate.replyFrame(600, 1, key);
    // Junk before "#", a "+" frame, a short frame, an unknown ident, two frames in one read,
    // and a frame split across reads.
    m_gate.send("junk" + a + "#+" + QByteArray(50, 'x') + "!#short!" + ignored + b + a.left(20));
    // Of the six complete frames or fragments before the cut, just a and b lead to a prompt; the
    // last 20 bytes stay buffered.
    ASSERT_TRUE(waitUntil([&] { return m_prompts.prompts.size() == 2; }));
    // Completes the buffered 20 bytes into a third reply. The action list then shows that frames
    // were handled in stream order.
    m_gate.send(a.mid(20));
    ASSERT_TRUE(waitUntil([&] { return m_prompts.prompts.size() == 3; }));
    EXPECT_EQ(m_dialogs.actions, (QStringList{QStringLiteral("close change password"),
                                              QStringLiteral("close get back"),
                                              QStringLiteral("close change password")}));
}

// A frame is the text between "#" and the next "!", without either mark. "xx#abc!" gives "abc" and
// drops "xx"; "#abc" is kept whole, with its "#", so the next read can be appended to it; "no
// frame!" has no start and is dropped entirely.
TEST(GateFrames, SplitKeepsAnUnfinishedFrameAndDropsJunk) {
    const struct {
        QByteArray text;
        // Empty and absent differ: "#!" yields an empty frame, while unfinished text yields none.
        std::optional<QByteArray> frame;
        QByteArray rest;
    } cases[] = {
        {"", std::nullopt, ""},
        {"#abc!rest", QByteArray("abc"), "rest"},
        {"xx#abc!", QByteArray("abc"), ""},
        {"#abc", std::nullopt, "#abc"},
        {"no frame!", std::nullopt, ""},
        {"#!", QByteArray(""), ""},
    };
    for (const auto& c : cases) {
        const auto split = GateLink::SplitGateFrame(c.text);
        EXPECT_EQ(split.frame, c.frame) << c.text.constData();
        EXPECT_EQ(split.rest, c.rest) << c.text.constData();
    }
}

// The handshake answer takes digit 0 and the ten sends take 1 to 9 and then 1 again, which makes
// eleven frames. Zero is not reused after the wrap.
TEST_F(GateLinkTest, SequenceDigitRunsZeroThenOneToNine) {
    connectAndHandshake(addServer(QStringLiteral("127.0.0.1"), m_gate.port(), QStringLiteral("1")));
    for (int i = 0; i < 10; ++i)
        m_link.SendGateText("x");
    ASSERT_TRUE(waitUntil([&] { return m_gate.framesReceived().size() == 11; }));
    QByteArray digits;
    // The digit is the character right after the "#".
    for (const QByteArray& frame : m_gate.framesReceived())
        digits += frame[1];
    EXPECT_EQ(digits, "01234567891");
}

TEST_F(GateLinkTest, SameServerTwiceMakesNoNewConnection) {
    catalogue::ServerEntry* server =
        addServer(QStringLiteral("127.0.0.1"), m_gate.port(), QStringLiteral("1"));
    connectAndHandshake(server);
    QTemporaryDir logDir;
    runlog::RunLog::instance().attachFile(logDir.filePath(QStringLiteral("run.log")));
    m_link.ConnectServer(nodeFor(server));
    // The line has to reach the file before it is read back below.
    runlog::RunLog::instance().flush();
    QFile log(logDir.filePath(QStringLiteral("run.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains(
        QStringLiteral("无需重复连接服务器 127.0.0.1:%1").arg(m_gate.port()).toUtf8()));
    EXPECT_EQ(m_gate.connections(), 1);
    EXPECT_TRUE(m_buttons.enabled());

    // A second server on the same host shares the cache record, not the
    // connection: choosing it connects to its own gate.
    peers::FakeLoginGate siblingGate{m_settings, m_keys};
    catalogue::ServerEntry* sibling =
        addServer(QStringLiteral("127.0.0.1"), siblingGate.port(), QStringLiteral("2"));
    // connectAndHandshake can't be used here, because it counts answers at m_gate and this server
    // belongs to siblingGate.
    m_link.ConnectServer(nodeFor(sibling));
    ASSERT_TRUE(testsupport::waitUntil([&] { return siblingGate.acceptedAnswers() == 1; }));
    EXPECT_EQ(m_cache.Count(), 1);
    EXPECT_EQ(m_gate.connections(), 1);
    EXPECT_EQ(m_link.chosenServer().port, siblingGate.port());
    EXPECT_EQ(m_local.SelectedServerId, 2);
}

// A node without a server gives one warning that asks for a choice, and the buttons go off even
// though a handshake had enabled them.
TEST_F(GateLinkTest, GroupNodeDisablesTheButtons) {
    connectAndHandshake(addServer(QStringLiteral("127.0.0.1"), m_gate.port(), QStringLiteral("1")));
    m_printer.lines.clear();
    m_link.ConnectServer(nodeFor(nullptr));
    EXPECT_FALSE(m_buttons.enabled());
    ASSERT_EQ(m_printer.lines.size(), 1);
    EXPECT_EQ(m_printer.lines[0].text, QStringLiteral("请选择服务器..."));
    EXPECT_EQ(m_printer.lines[0].type, runlog::MessageKind::Warning);
}

// The two failures arrive differently: a refused connection is reported later and has to be
// awaited, while a host that can't be resolved is reported before ConnectServer returns. Both
// print the same text and leave the buttons off.
TEST_F(GateLinkTest, RefusedAndUnresolvableHostsLeaveTheButtonsDisabled) {
    m_link.ConnectServer(
        nodeFor(addServer(QStringLiteral("127.0.0.1"), peers::closedPort(), QStringLiteral("1"))));
    ASSERT_TRUE(
        waitUntil([&] { return m_printer.texts().contains(QStringLiteral("无法连接服务器")); }));
    EXPECT_FALSE(m_link.tryConnecting());
    EXPECT_FALSE(m_buttons.enabled());

    m_printer.lines.clear();
    // The .invalid domain is reserved and never resolves, so this needs no real network.
    m_link.ConnectServer(
        nodeFor(addServer(QStringLiteral("no-such-gate.invalid"), 7000, QStringLiteral("2"))));
    ASSERT_EQ(m_printer.lines.size(), 1);
    EXPECT_EQ(m_printer.lines[0].text, QStringLiteral("无法连接服务器"));
    EXPECT_EQ(m_printer.lines[0].type, runlog::MessageKind::Error);
    EXPECT_FALSE(m_buttons.enabled());
}

// Separates two endings: a connection the link closes to switch servers prints "服务器已关闭", and one
// closed by the gate prints "服务器连接断开". The first is checked without waiting, so the close and the
// new attempt must both be printed, in that order, inside ConnectServer.
TEST_F(GateLinkTest, LosingOrReplacingAConnectionIsReported) {
    peers::FakeLoginGate other(m_settings, m_keys);
    connectAndHandshake(addServer(QStringLiteral("127.0.0.1"), m_gate.port(), QStringLiteral("1")));
    m_printer.lines.clear();
    // Another server: the live connection is closed first.
    m_link.ConnectServer(
        nodeFor(addServer(QStringLiteral("localhost"), other.port(), QStringLiteral("2"))));
    EXPECT_EQ(m_printer.texts(),
              (QStringList{QStringLiteral("服务器已关闭"), QStringLiteral("正在连接服务器")}));
    ASSERT_TRUE(waitUntil([&] { return other.acceptedAnswers() == 1; }));

    m_printer.lines.clear();
    other.closeLatest();
    ASSERT_TRUE(waitUntil([&] { return !m_printer.lines.isEmpty(); }));
    EXPECT_EQ(m_printer.lines[0].text, QStringLiteral("服务器连接断开"));
    EXPECT_FALSE(m_link.connected());
    EXPECT_FALSE(m_buttons.enabled());
}

// 10061 is the Winsock code for a refused connection, 10060 for a timeout and 10038 for an
// operation on something that is not a socket. An unknown Qt error must not pass for one of these.
TEST(GateSocket, QtErrorsMapToWindowsSocketsCodes) {
    EXPECT_EQ(windowsSocketsCode(QAbstractSocket::ConnectionRefusedError), 10061);
    EXPECT_EQ(windowsSocketsCode(QAbstractSocket::SocketTimeoutError), 10060);
    EXPECT_NE(windowsSocketsCode(QAbstractSocket::UnknownSocketError), 10060);
    EXPECT_NE(windowsSocketsCode(QAbstractSocket::UnknownSocketError), 10061);
    EXPECT_NE(windowsSocketsCode(QAbstractSocket::UnknownSocketError), 10038);
}

// The poll is stopped only when the buttons are switched off and a third-party button took part.
// Off without one gives 0, on with one still gives 0, and off with one gives 1.
TEST_F(GateLinkTest, DisablingTheAccountButtonsStopsTheThirdPartyPoll) {
    m_link.EnableAccountButtons(false);
    EXPECT_EQ(m_pollStops, 0); // no QQ or WeChat button took part
    m_buttons.hasThirdPartyButton = true;
    m_link.EnableAccountButtons(true);
    EXPECT_EQ(m_pollStops, 0);
    m_link.EnableAccountButtons(false);
    EXPECT_EQ(m_pollStops, 1);
}

TEST_F(GateLinkTest, TheQQAndWeChatButtonsJoinTheGroupOnlyWhenSwitchedOn) {
    m_link.EnableAccountButtons(true);
    EXPECT_FALSE(m_buttons.includedQQ);
    EXPECT_FALSE(m_buttons.includedWeChat);

    // The fixture's settings are a const reference to the compiled-in ones, so the switch is set
    // on a copy. The copy is declared before the link that receives it and so outlives it.
    config::BuildSettings qqOnly = m_settings;
    qqOnly.QQLoginEnabled = true;
    GateLink link(
        {qqOnly, m_keys, m_coder, m_cache, m_local, m_printer, m_prompts}, [] { return false; },
        [] {});
    link.setAccountButtons(&m_buttons);
    link.EnableAccountButtons(true);
    EXPECT_TRUE(m_buttons.includedQQ);
    EXPECT_FALSE(m_buttons.includedWeChat);
}

// The tree has two rows, the group and then the server. A y of one row height plus 5 falls on the
// server, and two row heights plus 5 falls below both.
TEST_F(GateLinkTest, APressOnTheTreeConnectsTheServerUnderTheMouse) {
    catalogue::ServerEntry* server =
        addServer(QStringLiteral("127.0.0.1"), m_gate.port(), QStringLiteral("5"));
    catalogue::ITreeNode* group = m_tree.addTopLevel(QStringLiteral("group"));
    server->setNode(group->addChild(server->DisplayName, server));
    const int row = catalogue::MemoryServerTree::kRowHeight;
    testsupport::RunLogCapture log;

    m_link.TreeMouseDown(nullptr, QPoint(5, 5));           // a skin without a tree
    m_link.TreeMouseDown(&m_tree, QPoint(5, 2 * row + 5)); // empty space below the rows
    // Neither a missing tree nor a press on empty space may change the buttons or print a line.
    EXPECT_TRUE(m_buttons.history.isEmpty());
    EXPECT_TRUE(m_printer.lines.isEmpty());
    m_link.TreeMouseDown(&m_tree, QPoint(5, row + 5)); // the server's row
    ASSERT_TRUE(waitUntil([&] { return m_gate.acceptedAnswers() == 1; }));
    EXPECT_EQ(m_local.SelectedServerId, 5);

    const QStringList lines = log.lines();
    // Connecting may log more after these, so just the first five are compared: two from the press
    // without a tree, one from the empty space and two from the server's row.
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines.mid(0, 5),
              (QStringList{QStringLiteral("TreeMouseDown 1 "),
                           QStringLiteral("TreeMouseDown TreeView = nil"),
                           QStringLiteral("TreeMouseDown 1 "), QStringLiteral("TreeMouseDown 1 "),
                           QStringLiteral("TreeMouseDown 2 ")}));
}

// If the 30 leftover bytes survived, the next frame would be appended to them, and the text up to
// its "!" would be read as one broken frame.
TEST_F(GateLinkTest, AHalfFrameOfALostConnectionIsNotGluedToTheNext) {
    catalogue::ServerEntry* server =
        addServer(QStringLiteral("127.0.0.1"), m_gate.port(), QStringLiteral("1"));
    connectAndHandshake(server);
    const QByteArray key("server-key-A");
    m_gate.send(m_gate.replyFrame(506, 1, key).left(30));
    m_gate.closeLatest();
    ASSERT_TRUE(waitUntil([&] { return !m_link.connected(); }));

    // The next connection's first frame is read on its own.
    m_gate.sendAfterHandshake(m_gate.replyFrame(508, 1, key));
    connectAndHandshake(server);
    ASSERT_TRUE(waitUntil([&] { return !m_prompts.prompts.isEmpty(); }));
    ASSERT_EQ(m_prompts.prompts.size(), 1);
    EXPECT_EQ(m_prompts.prompts[0].text, QStringLiteral("密码找回成功。"));
}

// Unfinished text is buffered only up to a cap. A frame of about 60 KB must still be read, while 4
// MB without a "!" must close the connection, so the cap has to lie between those sizes.
TEST_F(GateLinkTest, AGateThatNeverEndsAFrameIsDropped) {
    catalogue::ServerEntry* server =
        addServer(QStringLiteral("127.0.0.1"), m_gate.port(), QStringLiteral("1"));
    connectAndHandshake(server);
    const QByteArray reply = m_gate.replyFrame(506, 1, "server-key-A");
    // A long frame below the cap is still read: its header, then text no reply uses.
    m_gate.send(reply.left(1 + MessageCoder::kHeaderTextSize) + QByteArray(60 * 1024, 'y') + '!');
    ASSERT_TRUE(waitUntil([&] { return m_prompts.prompts.size() == 1; }));
    EXPECT_TRUE(m_link.connected());

    m_printer.lines.clear();
    m_gate.send('#' + QByteArray(4 * 1024 * 1024, 'x'));
    ASSERT_TRUE(waitUntil([&] { return !m_printer.lines.isEmpty(); }));
    EXPECT_EQ(m_printer.texts(), QStringList{QStringLiteral("无法连接服务器")});
    EXPECT_EQ(m_printer.lines[0].type, runlog::MessageKind::Error);
    EXPECT_FALSE(m_link.connected());
    EXPECT_FALSE(m_buttons.enabled());
    EXPECT_FALSE(m_link.socket().Active());
#ifndef Q_OS_WIN
    // Wine never tells the gate, busy writing, that the launcher closed.
    EXPECT_TRUE(waitUntil([&] { return m_gate.latestClosed(); }));
#endif

    // Choosing the server again connects afresh.
    connectAndHandshake(server);
    m_gate.send(reply);
    ASSERT_TRUE(waitUntil([&] { return m_prompts.prompts.size() == 2; }));
}

// Sending on a link that never connected fails at once with 10038. The code goes out through the
// socketError signal and the buttons are switched off once, but no line is printed for the player.
TEST_F(GateLinkTest, AnOperationOnAClosedSocketIsReportedToNobody) {
    int reported = 0;
    QObject::connect(&m_link, &GateLink::socketError, &m_link, [&](int code) { reported = code; });
    m_buttons.history.clear();
    EXPECT_FALSE(m_link.socket().SendText("#0x!"));
    EXPECT_EQ(reported, 10038);
    EXPECT_TRUE(m_printer.lines.isEmpty());
    EXPECT_EQ(m_buttons.history, QList<bool>{false});
    EXPECT_FALSE(m_link.tryConnecting());
}
