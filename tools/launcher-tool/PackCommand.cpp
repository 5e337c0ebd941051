/*
 * Appends the operator's data to a launcher build and prints what a packed launcher carries.
 * runPack first refuses bad settings and unsuitable launchers, then encodes the optional parts,
 * and writes the output as one concatenation once all checks have passed. The record is encrypted
 * late because it must already hold the skin's position. runInspect goes the other way through
 * config::AppendedConfig, starting from the trailer. Both compare settings fingerprints first,
 * since the tool and the launcher have to share their keys to read each other's data.
 */
#include "Commands.h"
#include "OperatorConfig.h"
#include "ToolSupport.h"
#include "ToolVersion.h"
#include "config/AppendedConfig.h"
#include "crypto/Ed25519.h"
#include "os/SharedReadFile.h"
#include "os/VersionInfo.h"

#include <QFile>
#include <QJsonArray>
#include <limits>
#include <zlib.h>

namespace {

void refuseAlreadyPackedOrSigned(const QString& path) {
    os::SharedReadFile file;
    if (!file.open(path))
        failInput(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    const qint64 size = file.size();
    // A file shorter than a trailer can't carry one, and the read offset below would be negative.
    if (size >= config::Trailer::kSize) {
        const auto tail = file.readAt(size - config::Trailer::kSize, config::Trailer::kSize);
        if (tail && config::Trailer::fromBytes(*tail).Flag == config::Trailer::kFlag)
            failInput(QStringLiteral("%1 already carries appended launcher data; pack the "
                                     "launcher as built")
                          .arg(path));
    }
    // Signing puts the certificate table behind the trailer, so a launcher packed and then signed
    // can slip past the check of the last bytes; this one finds it. A signature made before
    // packing wouldn't cover the appended data either.
    const auto certificate = config::ReadCertificateEntry(file);
    if (!certificate)
        failInput(certificate.error());
    if (certificate->offset > 0 && certificate->size > 0)
        failInput(QStringLiteral("%1 carries a certificate table; pack the unsigned build and "
                                 "sign afterwards")
                      .arg(path));
}

// The fingerprint of the settings a launcher was built with (empty when it
// carries none). One built with other settings than this tool cannot read
// what the tool writes (the player would see only that it is broken), so it
// is refused.
QString sameSettingsFingerprint(const QString& path) {
    const QString fingerprint = os::readFileVersionInfo(path).SettingsFingerprint;
    // A launcher without a fingerprint passes, and the empty result lets runInspect print null for
    // it.
    if (!fingerprint.isEmpty() && fingerprint != QLatin1String(kSettingsFingerprint))
        failInput(QStringLiteral("%1 was built with other settings (fingerprint %2) than this tool "
                                 "(%3); use the launcher-tool of the same build")
                      .arg(path, fingerprint, QString::fromLatin1(kSettingsFingerprint)));
    return fingerprint;
}

QByteArray zlibCompress(const QByteArray& data) {
    // length goes in as the room in the buffer, the worst case for this input, and comes back from
    // compress2 as the bytes really written.
    uLongf length = compressBound(static_cast<uLong>(data.size()));
    QByteArray out(static_cast<qsizetype>(length), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &length,
                  reinterpret_cast<const Bytef*>(data.constData()), static_cast<uLong>(data.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        failInput(QStringLiteral("the skin cannot be compressed"));
    // Cuts off the unused, uninitialized rest of the buffer, which would otherwise be encrypted
    // and shipped with the skin.
    out.resize(static_cast<qsizetype>(length));
    return out;
}

QByteArray readSkin(const QString& path, const config::KeyRing& keys) {
    const QByteArray stream = readFile(path);
    if (!stream.startsWith("TPF0"))
        failInput(QStringLiteral("%1 is not a binary component stream (it does not start with "
                                 "TPF0)")
                      .arg(path));
    // Compression has to come before encryption, as encrypted bytes hardly shrink; a reader must
    // decrypt first and then inflate. The check above also refuses an empty file, so an empty skin
    // in runPack can only mean that no --skin was given.
    return crypto::blowfishEncrypt(zlibCompress(stream), keys.SkinKey(), keys.nonceSource());
}

QByteArray readArchive(const QString& path) {
    const QByteArray archive = readFile(path);
    // The second signature is how a zip without entries begins, so an empty archive is accepted
    // too.
    if (!archive.startsWith("PK\x03\x04") && !archive.startsWith("PK\x05\x06"))
        failInput(QStringLiteral("%1 is not a zip archive").arg(path));
    return archive;
}

// Sizes and offsets are stored as signed 32-bit numbers in the trailer and the record.
// 2,147,483,647 bytes pass and one more is refused, where a plain cast would turn it negative.
qint32 size32(qint64 size, const QString& what) {
    if (size > std::numeric_limits<qint32>::max())
        failInput(QStringLiteral("%1 is larger than 2 GiB").arg(what));
    return static_cast<qint32>(size);
}

void runPack(const Arguments& args, const ToolContext& context) {
    const QString launcherOption = QStringLiteral("--launcher");
    const QString skinOption = QStringLiteral("--skin");
    const QString arch32Option = QStringLiteral("--first-aid-32");
    const QString arch64Option = QStringLiteral("--first-aid-64");
    const QString updateKeyOption = QStringLiteral("--update-key");
    const QString updateSerialOption = QStringLiteral("--update-serial");
    if (!args.positional.isEmpty())
        failUsage(QStringLiteral("unexpected %1").arg(args.positional.constFirst()));
    const QString launcherPath = args.required(launcherOption);
    const QString configPath = args.required(QStringLiteral("--config"));
    const QString outputPath = args.required(QStringLiteral("--output"));

    // Reports all problems in one message, so the operator can mend the file in one go. It also
    // enforces the required members, which readOperatorConfig below doesn't.
    if (const QStringList problems = configProblems(readJsonObject(configPath));
        !problems.isEmpty())
        failInput(QStringLiteral("%1: %2").arg(configPath, problems.join(QStringLiteral("; "))));
    config::OperatorConfiguration record = readOperatorConfig(configPath);
    // Called for its refusal alone; the returned fingerprint isn't needed here.
    sameSettingsFingerprint(launcherPath);

    refuseAlreadyPackedOrSigned(launcherPath);
    const QByteArray image = readFile(launcherPath);
    // From here on an empty byte array stands for a part that wasn't asked for; it adds no bytes
    // to the output and has size 0 in the trailer.
    const QByteArray skin =
        args.has(skinOption) ? readSkin(args.value(skinOption), context.keys) : QByteArray();
    const QByteArray archive32 =
        args.has(arch32Option) ? readArchive(args.value(arch32Option)) : QByteArray();
    const QByteArray archive64 =
        args.has(arch64Option) ? readArchive(args.value(arch64Option)) : QByteArray();
    const QByteArray updateKey =
        args.has(updateKeyOption)
            ? config::UpdateKeySection::encode(readUpdateKeyOption(args.value(updateKeyOption)))
            : QByteArray();
    // Only a keyed launcher checks Serials.
    if (args.has(updateSerialOption) && !args.has(updateKeyOption))
        failUsage(QStringLiteral("--update-serial goes with --update-key"));
    const QByteArray updateSerial =
        args.has(updateSerialOption)
            ? config::UpdateSerialSection::encode(
                  args.integer(updateSerialOption, 0, config::UpdateSerialSection::kLargest, 0))
            : QByteArray();

    const qint32 imageSize = size32(image.size(), launcherPath);
    // The skin directly follows the image, so its offset is the image's size: an image of
    // 1,000,000 bytes and an encrypted skin of 5,000 give nSkinOffset 1,000,000 and nSkinSize
    // 5,000. This must happen before EncryptConfigBlock takes the record.
    if (!skin.isEmpty()) {
        record.nSkinOffset = imageSize;
        record.nSkinSize = size32(skin.size(), args.value(skinOption));
    }
    // The first number is the size of the launcher as built, not of the packed file. The skin, the
    // update sections and the config block have no size in here.
    const config::Trailer trailer{imageSize, size32(archive32.size(), arch32Option),
                                  size32(archive64.size(), arch64Option), config::Trailer::kFlag};
    // The order is part of the format. The trailer must be last, where refuseAlreadyPackedOrSigned
    // looks for it, and the archives directly before it can be located by their sizes: with
    // archives of 300 and 200 bytes, the config block ends 500 bytes before the trailer starts.
    // Moving a part means changing the launcher's reader as well, and the skin's offset if
    // anything comes before the skin.
    const QByteArray packed = image + skin + updateSerial + updateKey +
                              config::EncryptConfigBlock(record, context.keys) + archive32 +
                              archive64 + trailer.toBytes();
    // The result is dropped; the call is for the limit. Parts that pass one by one can exceed it
    // together, such as a 1.2 GiB image with a 1 GiB archive.
    size32(packed.size(), outputPath);
    writeFile(outputPath, packed);
    // A newly written file doesn't inherit the launcher's mode; without this a packed Linux
    // launcher would lose its executable bit.
    QFile::setPermissions(outputPath, QFile::permissions(launcherPath));
}

void runInspect(const Arguments& args, const ToolContext& context) {
    if (args.positional.size() != 1)
        failUsage(QStringLiteral("inspect takes one file"));
    const QString path = args.positional.constFirst();
    const QString fingerprint = sameSettingsFingerprint(path);
    config::AppendedConfig config(path, context.keys);
    const auto layout = config.ReadLayout();
    if (!layout)
        failInput(layout.error());
    // Reading the layout can succeed on a file that was never packed; the flag tells the two
    // apart, and nothing after this makes sense without it.
    if (layout->trailer.Flag != config::Trailer::kFlag)
        failInput(
            QStringLiteral("%1 carries no launcher configuration (no trailer found)").arg(path));
    const auto info = config.ReadExeInfo();
    if (!info)
        failInput(info.error());
    // Two levels: a failed read is an error, while a successful read may still hold no key, which
    // is normal for a launcher packed without --update-key.
    const auto updateKey = config.ReadUpdateKey();
    if (!updateKey)
        failInput(updateKey.error());
    const auto updateSerial = config.ReadUpdateSerial();
    if (!updateSerial)
        failInput(updateSerial.error());
    // The Serial floor is printed as null when there is no key, whatever was read for it, because
    // it has no effect then.
    printJson({
        {QStringLiteral("trailer"),
         QJsonObject{{QStringLiteral("FileSize"), layout->trailer.FileSize},
                     {QStringLiteral("Archive32Size"), layout->trailer.Archive32Size},
                     {QStringLiteral("Archive64Size"), layout->trailer.Archive64Size},
                     {QStringLiteral("Flag"), layout->trailer.Flag}}},
        {QStringLiteral("N"), layout->N},
        {QStringLiteral("config"),
         config::fieldsToJson(*info, config::OperatorConfiguration::fields())},
        {QStringLiteral("updateKey"),
         *updateKey ? QJsonValue(QString::fromLatin1((*updateKey)->toBase64())) : QJsonValue()},
        {QStringLiteral("updateSerial"), *updateKey ? QJsonValue(*updateSerial) : QJsonValue()},
        {QStringLiteral("settingsFingerprint"), fingerprint.isEmpty() ? QJsonValue() : fingerprint},
    });
}

} // namespace

// Built on the first call and kept, so the reference stays valid. The option names are spelled
// here and again in runPack; change them together.
const Subcommand& packCommand() {
    static const Subcommand command{
        "pack",
        "put the operator's settings, skin and first-aid archives onto a launcher build",
        {{nullptr,
          "--launcher FILE --config CONFIG.json [--skin SKIN.bin] [--first-aid-32 ZIP] "
          "[--first-aid-64 ZIP] [--update-key BASE64 [--update-serial N]] --output OUT",
          "Writes OUT: the launcher as built with the operator's data appended. Pack the "
          "unsigned build (built with the same settings as this tool), then sign OUT.",
          {{"--launcher", "FILE", "the launcher as built: launcher.exe or the Linux launcher"},
           {"--config", "CONFIG.json",
            "the operator's settings; refused unless `config check` passes it"},
           {"--skin", "SKIN.bin", "the skin as `skin compile` writes it"},
           {"--first-aid-32", "ZIP", "the 32-bit 360 first-aid package (a zip archive)"},
           {"--first-aid-64", "ZIP", "the 64-bit 360 first-aid package (a zip archive)"},
           {"--update-key", "BASE64",
            "the operator's Ed25519 public key (`key new`): the launcher then takes only "
            "signed updates"},
           {"--update-serial", "N",
            "the lowest Serial the launcher takes (with --update-key): older signed updates, "
            "replayed, are refused"},
           {"--output", "OUT", "the packed launcher to write"}},
          runPack}}};
    return command;
}

// The option list is empty because the file is a positional argument, which runInspect counts
// itself.
const Subcommand& inspectCommand() {
    static const Subcommand command{
        "inspect",
        "show what a packed launcher carries",
        {{nullptr,
          "FILE",
          "Prints the trailer, the operator's settings, the update key and Serial floor of a "
          "packed launcher as JSON.",
          {},
          runInspect}}};
    return command;
}
