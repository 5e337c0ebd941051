/*
 * Runs one category of update items against a folder and reports the run as JSON lines, and
 * extracts the file carried by an album picture. For a run, the options and the updates object are
 * checked before the first download. The accepted object then fills a ServerConfiguration, from
 * which UpdateItemRunner works while EventPrinter turns its reports into events. Failed items are
 * listed in a last event and then end the command through failInput, with causes looked up in the
 * run log.
 */
#include "Commands.h"
#include "RunLogTail.h"
#include "ToolSupport.h"
#include "update/FilePICConverter.h"
#include "update/UpdateItemRunner.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <cstdio>

namespace {

// One event, one line, written at once so a reader follows the run.
void printEvent(const QString& event, QJsonObject fields = {}) {
    // `event` is set last and would replace a field of that name, so callers must not use it for
    // their own data.
    fields.insert(QStringLiteral("event"), event);
    printText(QString::fromUtf8(QJsonDocument(fields).toJson(QJsonDocument::Compact)));
    std::fflush(stdout);
}

// The run's reports as events; each names the file it concerns.
class EventPrinter : public update::ProgressListener {
public:
    // Any kind but Normal counts as a problem, and a later one replaces an earlier one.
    // runUpdateRun puts the last of them into its closing message.
    void Print(const QString& text, runlog::MessageKind kind) override {
        printEvent(QStringLiteral("print"), {{fileKey(), m_file}, {QStringLiteral("text"), text}});
        if (kind != runlog::MessageKind::Normal)
            m_lastProblem = text;
    }
    // The last error or warning line the run showed.
    const QString& lastProblem() const { return m_lastProblem; }
    // The name is kept because the print and progress reports arrive without one. Until the first
    // file starts, their `file` field is empty.
    void fileStarted(const QString& name) override {
        m_file = name;
        printEvent(QStringLiteral("fileBegin"));
    }
    void fileProgressed(qint64 position, qint64 size) override {
        printEvent(QStringLiteral("progress"), {{fileKey(), m_file},
                                                {QStringLiteral("total"), size},
                                                {QStringLiteral("position"), position}});
    }
    void fileFinished() override { printEvent(QStringLiteral("fileEnd")); }

private:
    static QString fileKey() { return QStringLiteral("file"); }
    QString m_file;
    QString m_lastProblem;
};

} // namespace

void runUpdateRun(const Arguments& args, const ToolContext& context) {
    const QString updateKeyOption = QStringLiteral("--update-key");
    if (!args.positional.isEmpty())
        failUsage(QStringLiteral("unexpected %1").arg(args.positional.constFirst()));
    const QString category = args.required(QStringLiteral("--category"));
    if (category != QLatin1String("system") && category != QLatin1String("background"))
        failUsage(QStringLiteral("--category is system or background"));
    const QString home = args.required(QStringLiteral("--home"));
    if (!QFileInfo(home).isDir())
        failInput(QStringLiteral("%1 is not a folder").arg(home));

    // The same trust serves twice: it decides whether the updates object is accepted here, and it
    // is handed to the model below for the run itself.
    const catalogue::UpdateTrust trust = readUpdateTrustOptions(args);
    const auto vouched = catalogue::readUpdatesMember(
        readJsonObject(args.required(QStringLiteral("--items"))), trust);
    if (!vouched)
        failInput(QStringLiteral("the updates are refused: ") + vouched.error());
    const QJsonObject& updates = vouched->updates;
    // An unknown key, such as a misspelt one, stops the command before anything is fetched instead
    // of being passed over.
    for (auto member = updates.begin(); member != updates.end(); ++member)
        if (!catalogue::kUpdatesMembers.contains(member.key()))
            failInput(QStringLiteral("%1 is no member of an updates object").arg(member.key()));
    catalogue::ServerConfiguration model;
    if (const base::Status loaded = model.fromJson(updates); !loaded)
        failInput(loaded.error());
    model.setUpdateTrust(trust);
    // The serial is reported only when the options require signed updates.
    if (trust.required())
        printEvent(QStringLiteral("signed"), {{QStringLiteral("serial"), vouched->serial}});
    if (args.has(QStringLiteral("--resource-path")))
        model.setResFolder(args.value(QStringLiteral("--resource-path")));

    update::UpdateItemRunner manager(
        model, update::UpdateServices::fromSettings(context.http, context.settings));
    // A relative --home is resolved against the working directory, so the runner gets an absolute
    // path with the platform's separators.
    manager.setHomePath(QDir::toNativeSeparators(QFileInfo(home).absoluteFilePath()));
    EventPrinter events;
    manager.setProgressListener(&events);
    const RunLogTail log;
    // Two kinds of failure come back: an error when the run as a whole could not be done, and
    // otherwise a list of the files that failed. An empty list means success.
    const auto done = manager.DownloadBy(category == QLatin1String("system")
                                             ? catalogue::UpdateCategory::System
                                             : catalogue::UpdateCategory::Background);
    if (!done)
        failInput(done.error());
    if (!done->isEmpty()) {
        printEvent(QStringLiteral("failed"),
                   QJsonObject{{QStringLiteral("files"), QJsonArray::fromStringList(*done)}});
        // The status line says that an item failed, the run log why.
        QStringList causes;
        // The search text has to match the wording of the run log's line for an unfinished update,
        // file name included. A file without such a line adds no cause, and the message then rests
        // on the last problem shown.
        for (const QString& file : *done)
            if (const QString logged =
                    log.lastLineContaining(QStringLiteral("更新未完成 %1: ").arg(file));
                !logged.isEmpty())
                causes << logged;
        QString reason = events.lastProblem().isEmpty() ? QStringLiteral("see the events above")
                                                        : events.lastProblem();
        if (!causes.isEmpty())
            reason += QStringLiteral(" (run log: %1)").arg(causes.join(QStringLiteral("; ")));
        // With two failed files the message reads "a.pak, b.pak failed: ", then the last problem
        // and, where found, the log lines in brackets. Throwing here gives a nonzero exit code
        // after the events are out.
        failInput(QStringLiteral("%1 failed: %2").arg(done->join(QStringLiteral(", ")), reason));
    }
}

// The payload goes out byte for byte, with no line break added, so standard output can be
// redirected straight into a file.
void runUpdatePicture(const Arguments& args, const ToolContext&) {
    if (args.positional.size() != 1)
        failUsage(QStringLiteral("expected one picture file"));
    const auto payload = update::DecodePictureData(readFile(args.positional.constFirst()));
    if (!payload)
        failInput(payload.error());
    std::fwrite(payload->constData(), 1, static_cast<size_t>(payload->size()), stdout);
}
