#pragma once

#include "catalogue/CatalogueView.h"
#include "catalogue/ChosenServer.h"
#include "catalogue/ServerConfiguration.h"
#include "config/KeyRing.h"
#include "gate/AccountControls.h"
#include "gate/AddressCache.h"
#include "gate/GateSocket.h"
#include "gate/MessageCoder.h"
#include "localsettings/LocalSettings.h"
#include "runlog/Print.h"
#include "runlog/Prompt.h"

#include <QObject>
#include <QPoint>
#include <functional>

namespace gate {

// The token handshake of the latest connection.
enum class Handshake { None, Answered, Failed };

// The controller's link to the chosen server's login gate.
class GateLink : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        const config::BuildSettings& settings;
        const config::KeyRing& keys;
        MessageCoder& coder;
        AddressCache& addressCache;
        localsettings::LocalSettings& localSettings;
        runlog::IPrintSink& printer;
        runlog::IPromptSink& prompts;
    };

    // `checkVer` answers true while the start-up check runs (the server list
    // box is then ignored); `stopThirdLoginPoll` stops the QQ and WeChat
    // sign-in poll when the account buttons are disabled.
    GateLink(Dependencies dependencies, std::function<bool()> checkVer,
             std::function<void()> stopThirdLoginPoll, QObject* parent = nullptr);

    // The main window's; until it is set there are no buttons and dialogs to steer.
    void setAccountButtons(IAccountButtons* buttons) { m_buttons = buttons; }
    void setAccountDialogs(IAccountDialogs* dialogs) { m_dialogs = dialogs; }

    // A mouse press on the server tree (any button): connects the server under
    // the mouse; a press on empty space does nothing. `tree` is null for a skin
    // without one.
    void TreeMouseDown(catalogue::IServerTree* tree, const QPoint& position);
    void ConnectServer(catalogue::ITreeNode* node);
    void EnableAccountButtons(bool enabled);
    void SendGateText(const QByteArray& body);

    // Real frames stay well under 4 KiB; a gate that sends more without a "!"
    // is dropped instead of being buffered without end.
    static constexpr qsizetype kMaxFrameBytes = 64 * 1024;

    // The frame at the start of `text` (without "#" and "!") and the rest.
    struct SplitResult {
        std::optional<QByteArray> frame;
        QByteArray rest;
    };
    static SplitResult SplitGateFrame(const QByteArray& text);

    const catalogue::ChosenServer& chosenServer() const { return m_chosen; }
    GateSocket& socket() { return *m_clientSocket; }
    bool connected() const { return m_connected; }
    bool tryConnecting() const { return m_tryConnecting; }
    quint8 sequenceDigit() const { return m_code; }
    Handshake handshake() const { return m_handshake; }

Q_SIGNALS:
    // A reply 504 to 509 was handled; `message` is what its message box said.
    void replyHandled(const gate::MessageHeader& header, const QString& message);
    void socketError(int code);
    void connectionChanged(bool connected);
    // A connection to `server` is being made; the catalogue draws it as available.
    void serverConnecting(const catalogue::ServerEntry* server);

private:
    bool startConnection(const catalogue::ServerEntry* server, const QString& address,
                         bool logSteps);
    void rememberServerId(const catalogue::ServerEntry* server, const QString& logLine);
    void onConnect();
    void onDisconnect();
    void onError(int& code);
    void onRead();
    // Ends a connection whose gate broke the framing, as a refused one ends.
    void dropConnection(const QString& reason);
    void HandleGateMessage(const QByteArray& frame);
    bool AnswerGateToken(const QByteArray& tokenFrame);
    void showReply(const MessageHeader& header, const QString& text, runlog::PromptIcon icon);
    void print(const QString& text, runlog::MessageKind type);

    Dependencies m_deps;
    GateSocket* m_clientSocket;
    IAccountButtons* m_buttons = nullptr;
    IAccountDialogs* m_dialogs = nullptr;
    std::function<bool()> m_checkVer;
    std::function<void()> m_stopThirdLoginPoll;
    bool m_connected = false;
    bool m_tryConnecting = false;
    bool m_needTokenID = false;
    QByteArray m_bufferStr;
    quint8 m_code = 0;
    QString m_newAccount;
    catalogue::ChosenServer m_chosen;
    Handshake m_handshake = Handshake::None;
};

} // namespace gate
