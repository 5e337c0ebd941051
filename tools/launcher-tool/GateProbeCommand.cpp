#include "Commands.h"
#include "ToolSupport.h"
#include "catalogue/MemoryServerTree.h"
#include "gate/GateLink.h"
#include "os/AnsiCodec.h"
#include "os/TempFolder.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QTimer>

namespace {

class ProbePrints : public runlog::IPrintSink {
public:
    // Keeps the lines in the order they arrive for the report and drops their kind.
    void Print(const QString& text, runlog::MessageKind) override { lines.append(text); }
    QJsonArray lines;
};

// Gate replies open message boxes in the launcher; the probe only reports them.
class SilentPrompts : public runlog::IPromptSink {
public:
    runlog::PromptAnswer MessageBox(const QString&, const QString&, runlog::PromptIcon,
                                    runlog::PromptButtons) override {
        return runlog::PromptAnswer::Ok;
    }
};

QString handshakeName(gate::Handshake handshake) {
    switch (handshake) {
    case gate::Handshake::Answered:
        return QStringLiteral("answered");
    case gate::Handshake::Failed:
        return QStringLiteral("failed");
    // Any state other than answered or failed is reported as "none".
    default:
        return QStringLiteral("none");
    }
}

} // namespace

void runGateProbe(const Arguments& args, const ToolContext& context) {
    const QString host = args.required(QStringLiteral("--host"));
    // The fallback 0 lies outside the valid range and is not meant to be used: the required() call
    // below refuses a missing --port.
    const qint64 port = args.integer(QStringLiteral("--port"), 1, 65535, 0);
    args.required(QStringLiteral("--port"));
    const qint64 timeoutMs = args.integer(QStringLiteral("--timeout-ms"), 1, 600000, 5000);

    catalogue::ServerConfiguration model;
    // The model and the tree are locals of this function, so they stay alive while the link works
    // on the node made from them.
    catalogue::ServerEntry* server = model.ServerList().Add();
    server->Host = host;
    server->Port = static_cast<qint32>(port);
    server->Key = os::toAnsi(args.value(QStringLiteral("--key")));
    catalogue::MemoryServerTree tree;
    // ConnectServer takes a tree node, not an address, so the server is hung under an unnamed
    // top-level node.
    catalogue::ITreeNode* node = tree.addTopLevel(QString())->addChild(host, server);

    const gate::SixBitCodec codec(context.settings.GateAlphabet);
    gate::MessageCoder coder(codec, context.settings.GateDefaultPassword);
    gate::AddressCache cache;
    localsettings::LocalSettings localSettings(
        os::tempFolder(), QStringLiteral("launcher-tool gate probe"), context.keys);
    ProbePrints prints;
    SilentPrompts prompts;
    // A probe runs no start-up check and no QQ or WeChat poll.
    gate::GateLink link(
        {context.settings, context.keys, coder, cache, localSettings, prints, prompts},
        [] { return false; }, [] {});

    bool connected = false;
    QJsonValue error;
    QJsonArray replies;
    // The handlers are connected before ConnectServer is called, so an early signal is not lost.
    // The |= keeps `connected` true once a connection was made, even if the gate closes it later.
    QObject::connect(&link, &gate::GateLink::connectionChanged, &link,
                     [&](bool now) { connected |= now; });
    // The value stays null until a socket error arrives; a later code replaces an earlier one.
    QObject::connect(&link, &gate::GateLink::socketError, &link, [&](int code) { error = code; });
    QObject::connect(&link, &gate::GateLink::replyHandled, &link,
                     [&](const gate::MessageHeader& header, const QString& message) {
                         replies.append(QJsonObject{{QStringLiteral("Ident"), header.Ident},
                                                    {QStringLiteral("Recog"), header.Recog},
                                                    {QStringLiteral("message"), message}});
                     });

    link.ConnectServer(node);
    QEventLoop loop;
    // Only this timer ends the loop, so the probe listens for the whole time even when the
    // connection fails early or a reply has already come.
    QTimer::singleShot(std::chrono::milliseconds(timeoutMs), &loop, &QEventLoop::quit);
    loop.exec();

    // Printed before the check below, so a failed probe still delivers its report on standard
    // output.
    printJson({{QStringLiteral("connected"), connected},
               {QStringLiteral("handshake"), handshakeName(link.handshake())},
               {QStringLiteral("error"), error},
               {QStringLiteral("prints"), prints.lines},
               {QStringLiteral("replies"), replies}});
    // A null error means that no socket error was reported within the time, so the message names
    // the time limit instead of a code.
    if (!connected)
        failInput(error.isNull() ? QStringLiteral("no connection to %1:%2 within %3 ms")
                                       .arg(host)
                                       .arg(port)
                                       .arg(timeoutMs)
                                 : QStringLiteral("no connection to %1:%2 (socket error %3)")
                                       .arg(host)
                                       .arg(port)
                                       .arg(error.toInt()));
}
