/*
 * Runs the launcher's package download from the command line and reports it as JSON lines. The
 * operator's settings lead to the catalogue, and the catalogue to the environment the
 * PackageDownloader works from. The downloader then runs under a local event loop while a timer
 * polls its shared state and prints what changed. After the run ends, a closing line sums up the
 * files, and only then is a failed run turned into an error. With --first-aid the same path serves
 * the first-aid tool, whose packages come from a packed launcher.
 */
#include "Commands.h"
#include "OperatorConfig.h"
#include "ToolCatalogue.h"
#include "ToolSupport.h"
#include "config/AppendedConfig.h"
#include "os/DeviceInfo.h"
#include "runlog/Prompt.h"
#include "system/FirstAid.h"
#include "update/PackageDownloader.h"
#include "update/QueuedPackage.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <cstdio>
#include <optional>

namespace {

// One JSON object per line, flushed at once so a reader sees progress as it happens.
void printLine(const QJsonObject& object) {
    printText(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
    std::fflush(stdout);
}

// A message box of the first-aid start becomes a line of output.
class PrintedPrompts : public runlog::IPromptSink {
public:
    runlog::PromptAnswer MessageBox(const QString& text, const QString& caption, runlog::PromptIcon,
                                    runlog::PromptButtons) override {
        printLine({{QStringLiteral("messageBox"), text}, {QStringLiteral("caption"), caption}});
        // Answering at once keeps the run from waiting for a person.
        return runlog::PromptAnswer::Ok;
    }
};

const char* stepName(update::PackageStep step) {
    switch (step) {
    case update::PackageStep::Download:
        return "dDownLoad";
    case update::PackageStep::MoveFile:
        return "dMoveFile";
    case update::PackageStep::Unpack:
        return "dUnZipFile";
    case update::PackageStep::InOne:
        return "dInOne";
    }
    // Reached only by a value outside the listed steps, since every case above returns.
    return "";
}

// One line each time the stage, the current file, its step or the status text changes.
class ProgressPrinter {
public:
    explicit ProgressPrinter(const update::PackageDownloader& manager) : m_manager(manager) {}

    // Takes a snapshot of the shared state and prints it if it differs from the last one printed.
    // A state that comes and goes between two polls is not reported.
    void poll() {
        const update::DownloadShared& shared = m_manager.shared();
        // Null while no file is being worked on; file and step are then printed as JSON null.
        const update::QueuedPackage* file = shared.CurrentDownload;
        const QJsonObject state{
            {QStringLiteral("stage"), static_cast<int>(shared.stage.load())},
            {QStringLiteral("file"), file ? QJsonValue(file->FileName()) : QJsonValue()},
            {QStringLiteral("step"),
             file ? QJsonValue(QString::fromLatin1(stepName(file->Step()))) : QJsonValue()},
            {QStringLiteral("status"), shared.statusText()}};
        // m_last starts as an empty object, so the first poll prints a line in any case.
        if (state == m_last)
            return;
        m_last = state;
        const QString status = shared.statusText();
        // Skips empty texts and direct repeats, but keeps a text that returns later: A, A, B, A is
        // recorded as A, B, A.
        if (!status.isEmpty() && (statusTexts.isEmpty() || statusTexts.last() != status))
            statusTexts.append(status);
        printLine(state);
    }

    QJsonArray statusTexts;

private:
    const update::PackageDownloader& m_manager;
    QJsonObject m_last;
};

// Gives the folder as an absolute path with native separators and one more separator at the end. A
// relative path is resolved against the current directory.
QString existingFolder(const QString& path) {
    const QFileInfo info(path);
    if (!info.isDir())
        failInput(QStringLiteral("the folder %1 does not exist").arg(path));
    return QDir::toNativeSeparators(info.absoluteFilePath()) + QDir::separator();
}

void runDownload(const Arguments& args, const ToolContext& context) {
    const QString firstAidFlag = QStringLiteral("--first-aid");
    const QString launcherOption = QStringLiteral("--launcher");
    const QString settingsOption = QStringLiteral("--settings-dir");
    if (!args.positional.isEmpty())
        failUsage(QStringLiteral("unexpected %1").arg(args.positional.constFirst()));
    const bool firstAidRun = args.flag(firstAidFlag);
    // The flags differ when one option is given without the other, and either one alone is a usage
    // error.
    if (firstAidRun != args.has(launcherOption))
        failUsage(QStringLiteral("--first-aid and --launcher go together"));
    // The settings and the game folder are checked before fetch() is called, so a mistake in
    // either fails early.
    const config::OperatorConfiguration config =
        readOperatorConfig(args.required(QStringLiteral("--config")));
    const QString gameFolder = existingFolder(args.required(QStringLiteral("--game-dir")));
    ToolCatalogue fetched(context, config, args.value(settingsOption));
    // Must come before fetch(), so that the trust is in place when the catalogue is retrieved.
    // Without a key the trust is not required and nothing is set.
    if (const catalogue::UpdateTrust trust = readUpdateTrustOptions(args); trust.required())
        fetched.retrieval().trustUpdatesSignedWith(trust);
    if (!fetched.fetch())
        failInput(QStringLiteral("the mod information could not be fetched: ") +
                  fetched.failureReason());
    // A reference into the model that `fetched` owns, so `fetched` has to outlive its use.
    const catalogue::ModInfo& modinfo = fetched.model().Modinfo();

    // Both optionals stay empty in an ordinary run. FirstAid is built from the launcher and the
    // prompts, so it is declared after them and destroyed before them.
    std::optional<config::AppendedConfig> launcher;
    PrintedPrompts prompts;
    std::optional<sys::FirstAid> firstAid;
    if (firstAidRun) {
        const QString path = args.value(launcherOption);
        if (!QFileInfo(path).isFile())
            failInput(QStringLiteral("the launcher %1 does not exist").arg(path));
        launcher.emplace(QFileInfo(path).absoluteFilePath(), context.keys);
        firstAid.emplace(*launcher, prompts);
    }

    update::DownloadEnvironment environment;
    environment.gameFolder = gameFolder;
    environment.gameType = fetched.gameType();
    environment.WinUrl = modinfo.WinUrl();
    environment.Ver = modinfo.Ver();
    environment.sAppName = config.sAppName;
    environment.nGMChannel = config.nGMChannel;
    environment.nGMNum = config.nGMNum;
    environment.paramFileKey = context.settings.ParamFileKey;
    environment.codePage = context.settings.AnsiCodePage;
    environment.windows64 = os::IsWindows64();
    // The null pointer tells the downloader that there is no first-aid tool in this run.
    environment.firstAid = firstAid ? &*firstAid : nullptr;
    if (fetched.model().DigestsRequired())
        environment.signedDownloads = fetched.model().signedDownloads();

    // The lambda returns a fresh copy of the environment whenever the downloader asks. It captures
    // the local by reference, so the environment must live as long as the manager.
    update::PackageDownloader manager([&] { return environment; });
    ProgressPrinter printer(manager);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] { printer.poll(); });
    // The end of the run is what stops the loop; no time limit is set here.
    QObject::connect(&manager, &update::PackageDownloader::runEnded, &loop, &QEventLoop::quit);
    manager.OpenDown(firstAidRun);
    poll.start(30);
    loop.exec();
    // Catches a change made after the timer's last tick, such as the final status text.
    printer.poll();

    QJsonArray files;
    for (const auto& file : manager.lastRunFiles())
        files.append(QJsonObject{{QStringLiteral("FileName"), file.FileName},
                                 {QStringLiteral("Url"), file.Url},
                                 {QStringLiteral("FullName"), file.FullName},
                                 {QStringLiteral("finished"), file.finished},
                                 {QStringLiteral("attempts"), file.attempts},
                                 {QStringLiteral("bytes"), file.bytes}});
    // The closing line has "files" and "statusTexts" where progress lines have "file", "step" and
    // "status", which lets a reader tell them apart.
    printLine({{QStringLiteral("stage"), static_cast<int>(manager.shared().stage.load())},
               {QStringLiteral("files"), files},
               {QStringLiteral("statusTexts"), printer.statusTexts}});
    // Tested after the summary is printed, so a failed run still shows how far each file got.
    if (manager.shared().RunFailed)
        failInput(QStringLiteral("the run did not complete: ") + manager.shared().statusText());
}

} // namespace

const Subcommand& downloadCommand() {
    static const Subcommand command{
        "download",
        "fill a game folder from the package server (or fetch the first-aid tool) as the "
        "launcher does",
        {{nullptr,
          "--config CONFIG.json --game-dir DIR [--first-aid --launcher PACKED_EXE] "
          "[--settings-dir DIR] [--update-key BASE64 [--update-serial N]]",
          "Fetches the catalogue, then the client packages and patches it names into DIR, with "
          "resume, printing one JSON line per change; exits 1 when the run did not complete.",
          {{"--config", "CONFIG.json", "the operator's settings (the catalogue addresses)"},
           {"--game-dir", "DIR", "the game folder to fill"},
           {"--first-aid", "", "fetch or unpack and start the 360 first-aid tool instead"},
           {"--launcher", "PACKED_EXE",
            "with --first-aid: the packed launcher carrying its packages"},
           {"--settings-dir", "DIR",
            "where the player's settings and the cached server list are read from (default: "
            "the temporary folder)"},
           {"--update-key", "BASE64",
            "check as a keyed launcher does: packages only with the signed digests"},
           {"--update-serial", "N",
            "the Serial floor a launcher is packed with (`pack --update-serial`): older "
            "signed updates are refused"}},
          runDownload}}};
    return command;
}
