/*
 * Creates update keys, signs update documents, prints file digests and turns the update-key
 * options into trusted values for other commands. Private keys travel as PEM text and public ones
 * as base64, and printPublicKey derives the public half from the private key for both key
 * commands. runSignUpdates passes the file's text and the key to the catalogue code and prints the
 * resulting member. The option readers at the end are shared, so a key is parsed and refused in
 * the same way wherever it is given.
 */
#include "Commands.h"
#include "ToolSupport.h"
#include "catalogue/SignedUpdates.h"
#include "config/AppendedConfig.h"
#include "crypto/Ed25519.h"
#include "crypto/MD5.h"
#include "crypto/Sha256.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace {

// The private key is never world-readable, not even for a moment with its
// bytes in it, and an existing key is never overwritten.
void writePrivateKey(const QString& path, const QByteArray& pem) {
    QFile file(path);
    // NewOnly makes the existence test and the creation one step, so a file that appears in
    // between isn't overwritten.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        failInput(QStringLiteral("cannot create %1: %2")
                      .arg(path, file.exists() ? QStringLiteral("it exists already")
                                               : file.errorString()));
    // The mode is narrowed while the file is still empty, and the key is written after that.
    // flush() belongs to the condition because writes are buffered: a full disk may show up only
    // there.
    if (!file.setPermissions(QFile::ReadOwner | QFile::WriteOwner) ||
        file.write(pem) != pem.size() || !file.flush()) {
        // Saved first, because remove() resets the file's error. Removing the partial file also
        // matters for a retry, which NewOnly would otherwise refuse.
        const QString reason = file.errorString();
        file.remove();
        failInput(QStringLiteral("cannot write %1: %2").arg(path, reason));
    }
}

void printPublicKey(const QByteArray& pem) {
    const auto key = crypto::ed25519::publicKeyOf(pem);
    if (!key)
        failInput(key.error());
    printText(QString::fromLatin1(key->toBase64()));
}

void expectNoPositionals(const Arguments& args) {
    if (!args.positional.isEmpty())
        failUsage(QStringLiteral("unexpected %1").arg(args.positional.constFirst()));
}

void runKeyNew(const Arguments& args, const ToolContext&) {
    expectNoPositionals(args);
    const QString path = args.required(QStringLiteral("--out"));
    const auto pem = crypto::ed25519::generatePrivateKeyPem();
    if (!pem)
        failInput(pem.error());
    // The key is saved before its public half is printed, so a printed key can't lack its private
    // file after a failed write.
    writePrivateKey(path, *pem);
    printPublicKey(*pem);
}

void runKeyPublic(const Arguments& args, const ToolContext&) {
    expectNoPositionals(args);
    printPublicKey(readFile(args.required(QStringLiteral("--key"))));
}

void runSignUpdates(const Arguments& args, const ToolContext&) {
    expectNoPositionals(args);
    const QByteArray key = readFile(args.required(QStringLiteral("--key")));
    const QString in = args.required(QStringLiteral("--in"));
    const QByteArray text = readFile(in);
    // The text goes in as read from the file, not as reformatted JSON.
    const auto member = catalogue::signUpdatesText(text, key);
    if (!member)
        failInput(QStringLiteral("%1: %2").arg(in, member.error()));
    // Only a warning: an update document without an expiry is still signed and printed. It comes
    // after signing, so a document that was refused doesn't get it.
    if (!QJsonDocument::fromJson(text).object().contains(QLatin1String("Expires")))
        printError(QStringLiteral("warning: %1 has no \"Expires\": whoever serves the catalogue "
                                  "can keep players on these updates for ever")
                       .arg(in));
    printJson(*member);
}

void runDigest(const Arguments& args, const ToolContext&) {
    if (args.positional.size() != 1)
        failUsage(QStringLiteral("digest takes one file"));
    const QString path = args.positional.constFirst();
    // Either digest failing ends the command before anything is printed, so there is no partial
    // output.
    const auto md5 = crypto::MD5FileHex(path);
    if (!md5)
        failInput(md5.error());
    const auto sha256 = crypto::sha256FileHex(path);
    if (!sha256)
        failInput(sha256.error());
    // The size as the launcher counts the transfer: the file's bytes as served.
    printJson({{QStringLiteral("MD5"), *md5},
               {QStringLiteral("SHA256"), *sha256},
               {QStringLiteral("Size"), QFileInfo(path).size()}});
}

} // namespace

// Both forms print the same base64 for the same key: "new" from the key just made, "public" from
// the saved file.
const Subcommand& keyCommand() {
    static const Subcommand command{
        "key",
        "make the operator's update key; print its public half",
        {{"new",
          "--out FILE",
          "Writes a new Ed25519 private key (mode 0600, never over an existing file) and prints "
          "its public half.",
          {{"--out", "FILE", "the private key to write; keep it off the web server"}},
          runKeyNew},
         {"public",
          "--key FILE",
          "Prints the public half of a private key, as `pack --update-key` takes it.",
          {{"--key", "FILE", "the private key"}},
          runKeyPublic}}};
    return command;
}

const Subcommand& signCommand() {
    static const Subcommand command{
        "sign",
        "sign the \"updates\" member a keyed launcher takes",
        {{"updates",
          "--key FILE --in UPDATES.json",
          "Prints the signed \"updates\" member ({\"signed\", \"signature\"}) to publish in "
          "the mod information.",
          {{"--key", "FILE", "the operator's private key (`key new`)"},
           {"--in", "UPDATES.json", "the updates object with Serial, SHA256 digests and Packages"}},
          runSignUpdates}}};
    return command;
}

const Subcommand& digestCommand() {
    static const Subcommand command{
        "digest",
        "print a file's MD5 and SHA-256 as update documents name them",
        {{nullptr, "FILE", "Prints {\"MD5\", \"SHA256\"} of a file.", {}, runDigest}}};
    return command;
}

// Returns the decoded key, not its base64 text; runPack wraps it in a section and
// readUpdateTrustOptions stores it as it is.
QByteArray readUpdateKeyOption(const QString& text) {
    const auto key = crypto::ed25519::publicKeyFromBase64(text);
    if (!key)
        failInput(QStringLiteral("--update-key: ") + key.error());
    return *key;
}

catalogue::UpdateTrust readUpdateTrustOptions(const Arguments& args) {
    const QString keyOption = QStringLiteral("--update-key");
    const QString serialOption = QStringLiteral("--update-serial");
    catalogue::UpdateTrust trust;
    // A Serial floor without a key would have no effect, so the pair is refused as a usage error,
    // by the same rule as in runPack.
    if (args.has(serialOption) && !args.has(keyOption))
        failUsage(QStringLiteral("--update-serial goes with --update-key"));
    // Without the option publicKey keeps its initial value.
    if (args.has(keyOption))
        trust.publicKey = readUpdateKeyOption(args.value(keyOption));
    trust.packedSerial = args.integer(serialOption, 0, config::UpdateSerialSection::kLargest, 0);
    return trust;
}
