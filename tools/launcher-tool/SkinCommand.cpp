#include "Commands.h"
#include "ToolSupport.h"
#include "skin/ComponentText.h"
#include "ui/SkinReference.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

namespace {

// Both no word and more than one end as a usage error. `what` completes the message, as in
// "expected one skin file".
QString onlyFile(const Arguments& args, const char* what) {
    if (args.positional.size() != 1)
        failUsage(QStringLiteral("expected one %1").arg(QLatin1String(what)));
    return args.positional.constFirst();
}

// The text is handed over together with the absolute folder it lies in, not the working directory.
// --output is looked up only after the text has compiled, so an error in the text is reported
// before a missing --output.
void runSkinCompile(const Arguments& args, const ToolContext&) {
    const QString source = onlyFile(args, "text file");
    const auto root = ui::componentFromText(QString::fromUtf8(readFile(source)),
                                            QFileInfo(source).absolutePath());
    if (!root)
        failInput(QStringLiteral("%1: %2").arg(source, root.error()));
    writeFile(args.required(QStringLiteral("--output")), ui::writeComponentStream(*root));
}

// Writes a skin's pictures into one folder as <component>_<property>.<ext>,
// each under a name of its own, in the format it is stored in.
class PictureFolder {
public:
    explicit PictureFolder(const QString& folder) : m_folder(folder) {}

    // Called by componentToText with a picture's owner, property and bytes; the path it returns
    // stands for the picture in the text. A failure comes back as a result instead of being
    // thrown, so that the caller can report it with the skin's name.
    base::Result<QString> operator()(const QByteArray& component, const QByteArray& property,
                                     const QByteArray& image) {
        // mkpath also succeeds when the folder is already there, so it can run for each picture; a
        // skin without pictures creates no folder.
        if (!QDir().mkpath(m_folder))
            return base::Result<QString>::failure(
                QStringLiteral("cannot create the folder %1").arg(m_folder));
        static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_-]"));
        QString stem =
            QString::fromLatin1(component) + QLatin1Char('_') + QString::fromLatin1(property);
        // Dots, separators and other special characters become underscores, so "Image1" with
        // "Picture.Data" gives "Image1_Picture_Data". This also removes percent signs, which the
        // chained arg() calls below would otherwise take for placeholders.
        stem.replace(unsafe, QStringLiteral("_"));
        QString name = stem + extensionOf(image);
        // Different properties can end up with the same stem, as "A.B" and "A_B" do. The second
        // PNG is then named "A_B-2.png" and the third "A_B-3.png". Only names given out in this
        // run count; a file left by an earlier run is replaced.
        for (int n = 2; m_used.contains(name); ++n)
            name = QStringLiteral("%1-%2%3").arg(stem).arg(n).arg(extensionOf(image));
        m_used.insert(name);
        const QString path = QDir(m_folder).filePath(name);
        QSaveFile file(path);
        // The file appears under its name only with commit(), so a short write leaves an existing
        // picture as it was.
        if (!file.open(QIODevice::WriteOnly) || file.write(image) != image.size() || !file.commit())
            return base::Result<QString>::failure(
                QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
        return QDir::fromNativeSeparators(path);
    }

private:
    // The extension follows the class found from the picture's bytes, not the property's name. A
    // class other than the three listed falls through to ".bmp".
    static QString extensionOf(const QByteArray& image) {
        const QByteArray graphicClass = ui::graphicClassFor(image);
        return graphicClass == "TPngImage"    ? QStringLiteral(".png")
               : graphicClass == "TJPEGImage" ? QStringLiteral(".jpg")
               : graphicClass == "TGIFImage"  ? QStringLiteral(".gif")
                                              : QStringLiteral(".bmp");
    }

    QString m_folder;
    QSet<QString> m_used;
};

void runSkinDecompile(const Arguments& args, const ToolContext&) {
    const QString source = onlyFile(args, "skin file");
    const ui::StreamReadResult read = ui::readComponentStream(readFile(source));
    if (!read.complete)
        failInput(
            QStringLiteral("%1 is not a complete component stream: %2").arg(source, read.error));
    // The text is made from read.root alone, so bytes after it would be lost without notice and
    // compiling the text could not bring them back.
    if (read.trailingBytes > 0)
        failInput(QStringLiteral("%1 has %2 bytes after its root component")
                      .arg(source)
                      .arg(read.trailingBytes));
    const QString imagesOption = QStringLiteral("--images");
    const auto text = args.has(imagesOption)
                          ? ui::componentToText(read.root, PictureFolder(args.value(imagesOption)))
                          : ui::componentToText(read.root);
    if (!text)
        failInput(QStringLiteral("%1 cannot be written as text: %2").arg(source, text.error()));
    // printText adds a line break of its own, so the text's last character is taken off first.
    // chopped(1) needs a text of at least one character.
    printText(text->chopped(1));
}

// runSkinRender does not look at positional words, so a stray one has to be refused here.
void runRender(const Arguments& args, const ToolContext& context) {
    if (!args.positional.isEmpty())
        failUsage(QStringLiteral("unexpected %1").arg(args.positional.constFirst()));
    runSkinRender(args, context);
}

void runSkinReference(const Arguments& args, const ToolContext&) {
    if (!args.positional.isEmpty())
        failUsage(QStringLiteral("unexpected %1").arg(args.positional.constFirst()));
    printText(ui::skinReference().chopped(1));
}

} // namespace

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference. Handlers look options up by the names spelled here, dashes included.
const Subcommand& skinCommand() {
    static const Subcommand command{
        "skin",
        "compile a skin from its text form, decompile one, render a preview",
        {{"compile",
          "TEXT --output SKIN.bin",
          "Compiles the text form of a skin into the binary stream `pack` takes.",
          {{"--output", "SKIN.bin", "the compiled skin to write"}},
          runSkinCompile},
         {"decompile",
          "SKIN.bin [--images DIR]",
          "Prints a compiled skin in its text form; compiling that text gives the same bytes.",
          {{"--images", "DIR",
            "write the pictures into DIR as image files (PNG, JPEG, GIF or BMP, as stored) and "
            "refer to them, instead of printing them as hexadecimal; the text's paths start "
            "with DIR as given, so compile it from the same folder"}},
          runSkinDecompile},
         {"render",
          "(--skin SKIN.bin | --launcher PACKED_EXE) --output OUT.png [--tree] [--scale 1-4]",
          "Draws the skin's window as a player first sees it into a PNG file.",
          {{"--skin", "SKIN.bin", "a compiled skin"},
           {"--launcher", "PACKED_EXE",
            "a packed launcher, whose skin is read as the launcher reads it"},
           {"--output", "OUT.png", "the picture to write"},
           {"--tree", "", "also print the controls with their class, name and place as JSON"},
           {"--scale", "1-4", "the device pixel ratio of a HiDPI screen (default 1)"}},
          runRender},
         {"reference",
          "",
          "Prints every control class a skin may use, with its properties, their values and the "
          "bounds the launcher holds them to, as Markdown.",
          {},
          runSkinReference}}};
    return command;
}
