/*
 * Runs the launcher's link to a game gate, from the click on a server to the handling of its
 * replies. ConnectServer resolves the address through the cache and startConnection opens the
 * socket, whose callbacks then drive the rest. m_needTokenID decides how onRead treats input:
 * while it is set, a read is the gate's token; afterwards data gathers in m_bufferStr and is cut
 * into frames for HandleGateMessage. The account buttons go off when an attempt begins or a
 * connection ends, and on once it stands.
 */
#include "gate/GateLink.h"

#include "catalogue/JsonMembers.h"
#include "crypto/CipherWrappers.h"
#include "crypto/MD5.h"
#include "os/AnsiCodec.h"
#include "os/TickCount.h"
#include "runlog/RunLog.h"
#include "system/NetworkHelpers.h"

#include <QRegularExpression>

namespace gate {

using runlog::WriteLog;

namespace {

const QString kReplyCaption = QStringLiteral("提示信息");

// Checked up front because fromBase64Text would read foreign characters as zero bits and ignore an
// incomplete last group instead of failing. Empty text is refused too.
bool isBase64(const QByteArray& text) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9+/]+={0,2}$"));
    return text.size() % 4 == 0 && pattern.match(QString::fromLatin1(text)).hasMatch();
}

// Only a code without its own text shows its number, so -1 ends in "Code: -1".
QString message505(qint32 recog, const QString& newAccount) {
    switch (recog) {
    case -2:
        return QStringLiteral("此帐号名被禁止使用！");
    case 0:
        return QStringLiteral("帐号 \"") + newAccount +
               QStringLiteral("\" 已被其他的玩家使用了。\r请选择其它帐号名注册。");
    case 1:
        return QStringLiteral("验证码输入错误，请重新输入！！！");
    default:
        return QStringLiteral("帐号创建失败，请确认帐号是否包括空格、及非法字符！Code: %1")
            .arg(recog);
    }
}

// Codes other than -2, -1 and 0 are all reported as a new password that is too short.
QString message507(qint32 recog) {
    switch (recog) {
    case -2:
        return QStringLiteral("此帐号被锁定！");
    case -1:
        return QStringLiteral("输入的原始密码不正确！");
    case 0:
        return QStringLiteral("输入的帐号不存在！！！");
    default:
        return QStringLiteral("输入的新密码长度小于四位！");
    }
}

QString message509(qint32 recog) {
    switch (recog) {
    case -3:
        return QStringLiteral("答案输入不正确！！！");
    case -2:
        return QStringLiteral("此帐号被锁定！！！\r请稍候三分钟再重新执行此操作。");
    case -1:
        return QStringLiteral("问题答案不正确！！！");
    case 0:
        return QStringLiteral("输入的帐号不存在！！！");
    default:
        return QStringLiteral("未知错误！");
    }
}

// Null for a node without data, a node that is no server, an empty host or a port outside 1 to
// 65535. The port limit also lets startConnection narrow the value to quint16 without loss.
const catalogue::ServerEntry* connectableServer(const catalogue::CollectionItem* item) {
    const auto* server = dynamic_cast<const catalogue::ServerEntry*>(item);
    return server && !server->Host.isEmpty() && server->Port > 0 && server->Port <= 65535 ? server
                                                                                          : nullptr;
}

} // namespace

GateLink::GateLink(Dependencies dependencies, std::function<bool()> checkVer,
                   std::function<void()> stopThirdLoginPoll, QObject* parent)
    : QObject(parent), m_deps(dependencies), m_clientSocket(new GateSocket(this)),
      m_checkVer(std::move(checkVer)), m_stopThirdLoginPoll(std::move(stopThirdLoginPoll)) {
    m_clientSocket->OnConnect = [this] { onConnect(); };
    m_clientSocket->OnDisconnect = [this] { onDisconnect(); };
    m_clientSocket->OnError = [this](int& code) { onError(code); };
    m_clientSocket->OnRead = [this] { onRead(); };
}

void GateLink::print(const QString& text, runlog::MessageKind type) {
    m_deps.printer.Print(text, type);
}

// The third-party login poll is stopped only when buttons go off and a QQ or WeChat button was
// among them. Turning them on again does not restart it.
void GateLink::EnableAccountButtons(bool enabled) {
    if (!m_buttons)
        return;
    const bool thirdParty = m_buttons->setAccountButtonsEnabled(
        enabled, m_deps.settings.QQLoginEnabled, m_deps.settings.WeChatLoginEnabled);
    if (!enabled && thirdParty)
        m_stopThirdLoginPoll();
}

void GateLink::TreeMouseDown(catalogue::IServerTree* tree, const QPoint& position) {
    WriteLog(QStringLiteral("TreeMouseDown 1 "));
    if (!tree) {
        WriteLog(QStringLiteral("TreeMouseDown TreeView = nil"));
        return;
    }
    if (catalogue::ITreeNode* node = tree->nodeAt(position))
        ConnectServer(node);
}

void GateLink::ConnectServer(catalogue::ITreeNode* node) {
    if (!node)
        return;
    WriteLog(QStringLiteral("TreeMouseDown 2 "));
    // The buttons go off before anything else, so no account action starts while the server is
    // changing; onConnect or the reuse of the present connection turns them on again.
    EnableAccountButtons(false);
    WriteLog(QStringLiteral("TreeMouseDown 3 "));
    const catalogue::ServerEntry* server = connectableServer(node->data());
    if (!server) {
        print(QStringLiteral("请选择服务器..."), runlog::MessageKind::Warning);
        return;
    }
    WriteLog(QStringLiteral("TreeMouseDown 4 "));
    // An attempt still under way is given up here, but an established connection is kept, since it
    // may prove to be the one wanted.
    if (m_tryConnecting)
        m_clientSocket->Close();

    CachedAddress* record = m_deps.addressCache.GetServer(server->Host);
    if (!record) {
        record = m_deps.addressCache.AddDomain(server->Host);
        record->Port = server->Port;
    }
    // A failed lookup leaves IP empty in the cached record, so the next click on the server tries
    // again; a successful one is reused.
    if (record->IP.isEmpty()) {
        WriteLog(QStringLiteral("开始解析服务器IP ") + server->Host);
        record->IP = sys::ResolveHost(server->Host);
        record->Connect = true;
        record->LastConnect = static_cast<qint32>(os::tickCount());
        WriteLog(QStringLiteral("成功解析服务器IP ") + record->IP);
    }
    if (record->IP.isEmpty()) {
        // Reported like a refused connection instead of opening a socket with no address.
        WriteLog(QStringLiteral("无法解析服务器 ") + server->Host);
        m_tryConnecting = false;
        print(QStringLiteral("无法连接服务器"), runlog::MessageKind::Error);
        return;
    }
    // The server's own port: servers of one host share the cache record, and
    // its port is the first one's.
    if (m_connected && !m_clientSocket->Address.isEmpty() &&
        m_clientSocket->Address == record->IP && m_clientSocket->Port == server->Port) {
        // Address and port must both match: two servers on one host at ports 7000 and 7001 share a
        // cache record but still need separate connections.
        WriteLog(QStringLiteral("无需重复连接服务器 %1:%2").arg(record->IP).arg(server->Port));
        EnableAccountButtons(true);
        return;
    }
    WriteLog(QStringLiteral("TreeMouseDown 9 ") + server->Host);
    WriteLog(QStringLiteral("TreeMouseDown 12 "));
    startConnection(server, record->IP, true);
    rememberServerId(server, QStringLiteral("TreeMouseDown SrvID=%1"));
}

bool GateLink::startConnection(const catalogue::ServerEntry* server, const QString& address,
                               bool logSteps) {
    // Emitted while m_chosen still describes the previous server.
    Q_EMIT serverConnecting(server);
    m_chosen.name = server->DisplayName;
    m_chosen.key = server->Key;
    // The message password depends on the server's key, so it must be in place before the first
    // reply of the new gate is decoded.
    m_deps.coder.SetMessagePassword(os::fromAnsi(server->Key), m_deps.keys);
    m_chosen.address = address;
    m_chosen.port = server->Port;
    if (logSteps)
        WriteLog(QStringLiteral("开始连接服务器 %1:%2").arg(m_chosen.address).arg(m_chosen.port));

    m_tryConnecting = true;
    m_connected = false;
    m_clientSocket->Close();
    m_clientSocket->Address = m_chosen.address;
    m_clientSocket->Port = static_cast<quint16>(m_chosen.port);
    // Must be set before Open, because the first data from the gate is taken as its token and not
    // as a frame.
    m_needTokenID = true;
    m_handshake = Handshake::None;
    // A half frame of the last connection (another gate, perhaps another key)
    // must not be glued to this one's first frame.
    m_bufferStr.clear();

    if (logSteps) {
        WriteLog(QStringLiteral("TreeMouseDown 13 "));
        WriteLog(QStringLiteral("正在连接服务器 %1:%2").arg(m_chosen.address).arg(m_chosen.port));
    }
    print(QStringLiteral("正在连接服务器"), runlog::MessageKind::Warning);
    if (logSteps)
        WriteLog(QStringLiteral("TreeMouseDown 14 "));
    m_clientSocket->Open();
    if (logSteps)
        WriteLog(QStringLiteral("TreeMouseDown 15 "));
    return true;
}

// A Srvid that is no decimal integer leaves the remembered selection as it was.
void GateLink::rememberServerId(const catalogue::ServerEntry* server, const QString& logLine) {
    const auto id = catalogue::decimalInteger(server->Srvid);
    if (!id)
        return;
    m_deps.localSettings.SelectedServerId = *id;
    WriteLog(logLine.arg(*id));
}

// Frames the body as '#', a sequence digit, the body and '!'. The digit runs from 1 to 9 and
// starts over, which keeps it one character wide: "abc" goes out as "#9abc!" and the next frame
// starts with "#1". Without an active socket the text is dropped and the digit does not advance.
void GateLink::SendGateText(const QByteArray& body) {
    if (!m_clientSocket->Active())
        return;
    m_clientSocket->SendText('#' + QByteArray::number(m_code) + body + '!');
    if (++m_code == 10)
        m_code = 1;
}

// The token is still unanswered at this point: a connection counts as standing before the
// handshake is done.
void GateLink::onConnect() {
    m_connected = true;
    m_tryConnecting = false;
    print(QStringLiteral("服务器状态良好"), runlog::MessageKind::Normal);
    EnableAccountButtons(true);
    Q_EMIT connectionChanged(true);
}

void GateLink::onDisconnect() {
    // m_connected is read before it is reset, since it tells a lost connection from an attempt
    // that never succeeded.
    print(m_connected ? QStringLiteral("服务器连接断开") : QStringLiteral("服务器已关闭"),
          runlog::MessageKind::Error);
    m_connected = false;
    m_tryConnecting = false;
    m_needTokenID = true;
    EnableAccountButtons(false);
    Q_EMIT connectionChanged(false);
}

void GateLink::onError(int& code) {
    m_tryConnecting = false;
    // A "not a socket" error gets no message, but the buttons still go off and the signal is still
    // sent.
    if (code == kErrorTimedOut || code == kErrorRefused)
        print(QStringLiteral("无法连接服务器"), runlog::MessageKind::Error);
    else if (code != kErrorNotSocket)
        print(QStringLiteral("服务器连接异常"), runlog::MessageKind::Error);
    EnableAccountButtons(false);
    Q_EMIT socketError(code);
    // code is a reference into the caller, so it is zeroed only after the signal has carried the
    // original value.
    code = 0;
}

void GateLink::onRead() {
    const QByteArray received = m_clientSocket->ReceiveText();
    if (m_needTokenID) {
        if (received.size() > kMaxFrameBytes) {
            dropConnection(QStringLiteral("令牌超过 %1 字节").arg(kMaxFrameBytes));
            return;
        }
        // One read is taken as the whole token and bypasses m_bufferStr. If answering fails,
        // m_needTokenID stays set and the next read is tried as a token again.
        m_handshake = AnswerGateToken(received) ? Handshake::Answered : Handshake::Failed;
        return;
    }
    m_bufferStr += received;
    // One read may hold several frames or end inside one. The loop ends because each split either
    // consumes a '!' or leaves a rest without one.
    while (m_bufferStr.size() >= 2 && m_bufferStr.contains('!')) {
        const SplitResult split = SplitGateFrame(m_bufferStr);
        m_bufferStr = split.rest;
        if (split.frame)
            HandleGateMessage(*split.frame);
    }
    // The limit applies to the unfinished rest after whole frames are handled, so a large read
    // made of many short frames passes.
    if (m_bufferStr.size() > kMaxFrameBytes)
        dropConnection(QStringLiteral("数据帧超过 %1 字节").arg(kMaxFrameBytes));
}

// Resets the same flags as onDisconnect and also empties the buffer, so the next connection starts
// with a token and no leftover bytes.
void GateLink::dropConnection(const QString& reason) {
    WriteLog(QStringLiteral("断开服务器连接 %1:%2, %3")
                 .arg(m_chosen.address)
                 .arg(m_chosen.port)
                 .arg(reason));
    m_clientSocket->Abort();
    m_bufferStr.clear();
    m_connected = false;
    m_tryConnecting = false;
    m_needTokenID = true;
    print(QStringLiteral("无法连接服务器"), runlog::MessageKind::Error);
    EnableAccountButtons(false);
    Q_EMIT connectionChanged(false);
}

// Cuts the first frame out of the text: "#1abc!#2d" gives the frame "1abc" and the rest "#2d".
// Bytes before the first '#' are discarded, and text without any '#' is discarded whole.
GateLink::SplitResult GateLink::SplitGateFrame(const QByteArray& text) {
    if (text.isEmpty())
        return {};
    QByteArray left;
    if (text.size() >= 2 && text.startsWith('#')) {
        left = text.mid(1);
    } else {
        const qsizetype hash = text.indexOf('#');
        if (hash < 0)
            return {};
        left = text.mid(hash + 1);
    }
    const qsizetype bang = left.indexOf('!');
    // The '#' goes back in front of an unfinished frame, so that the next read can complete it.
    if (bang < 0)
        return {std::nullopt, '#' + left};
    return {left.left(bang), left.mid(bang + 1)};
}

void GateLink::showReply(const MessageHeader& header, const QString& text,
                         runlog::PromptIcon icon) {
    m_deps.prompts.MessageBox(text, kReplyCaption, icon);
    Q_EMIT replyHandled(header, text);
}

void GateLink::HandleGateMessage(const QByteArray& frame) {
    // Frames that start with '+' or are too short to hold a header are ignored without a log
    // entry.
    if (frame.startsWith('+') || frame.size() < MessageCoder::kHeaderTextSize)
        return;
    const MessageHeader header =
        m_deps.coder.DecodeMessage(frame.left(MessageCoder::kHeaderTextSize));
    using runlog::PromptIcon;
    // The even codes 504 to 508 report success and close their dialog; the odd ones 505 to 509
    // report failure and enable its button again for another try. For 504 and 505 the prompt comes
    // before the dialog change, for the others after it.
    switch (header.Ident) {
    case 504:
        showReply(header,
                  QStringLiteral("您的帐号创建成功。\r请妥善保管您的帐号和密码，\r并且不要因任何原"
                                 "因把帐号和密码告诉任何其他人。"),
                  PromptIcon::None);
        if (m_dialogs)
            m_dialogs->closeNewAccount();
        break;
    case 505:
        showReply(header, message505(header.Recog, m_newAccount), PromptIcon::None);
        if (m_dialogs)
            m_dialogs->enableNewAccountOk();
        break;
    case 506:
        if (m_dialogs)
            m_dialogs->closeChangePassword();
        showReply(header, QStringLiteral("密码修改成功。"), PromptIcon::None);
        break;
    case 507:
        if (m_dialogs)
            m_dialogs->enableChangePasswordSubmit();
        showReply(header, message507(header.Recog), PromptIcon::None);
        break;
    case 508:
        if (m_dialogs)
            m_dialogs->closeGetBackPassword();
        showReply(header, QStringLiteral("密码找回成功。"), PromptIcon::None);
        break;
    case 509:
        if (m_dialogs)
            m_dialogs->enableGetBackPasswordSubmit();
        showReply(header, message509(header.Recog), PromptIcon::Error);
        break;
    default:
        break;
    }
}

// Decodes the token, decrypts it with the first key and sends its double digest back encrypted
// with the second. A false return leaves m_needTokenID set and nothing sent.
bool GateLink::AnswerGateToken(const QByteArray& tokenFrame) {
    // The frame needs a marker character at each end and at least one between them: "#abc!" is cut
    // to "abc" below.
    if (tokenFrame.size() < 3)
        return false;
    const SixBitCodec codec(m_deps.settings.GateAlphabet);
    const QByteArray cipher =
        os::toAnsi(codec.DecodeString(tokenFrame.mid(1, tokenFrame.size() - 2)));
    if (!isBase64(cipher))
        return false;
    const auto key1 = crypto::BlowfishKey::fromPassword(
        m_deps.keys.MasterDecryptString(m_deps.settings.HandshakeKey1Text));
    const auto key2 = crypto::BlowfishKey::fromPassword(
        m_deps.keys.MasterDecryptString(m_deps.settings.HandshakeKey2Text));
    // An empty decrypted key text gives no key.
    if (!key1 || !key2)
        return false;
    const QByteArray token = os::toAnsi(crypto::BlowfishDecryptString(cipher, *key1));
    // A wrong key usually shows as wrong text, not empty text; a ciphertext of eight bytes or
    // fewer has no body and ends here.
    if (token.isEmpty())
        return false;
    // The second round hashes the 32 upper-case hex characters of the first, not its 16 raw bytes.
    const QString digest = crypto::MD5UpperHex(crypto::MD5UpperHex(os::fromAnsi(token)));
    const QByteArray answer =
        crypto::BlowfishEncryptString(digest, *key2, m_deps.keys.nonceSource());
    // The 32 digest characters are 64 bytes in UTF-16LE; with the 8-byte nonce that makes 72, or
    // 96 Base64 characters before the six-bit encoding.
    SendGateText(codec.EncodeString(QString::fromLatin1(answer)));
    m_needTokenID = false;
    return true;
}

} // namespace gate
