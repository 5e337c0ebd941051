#include "Commands.h"
#include "ToolSupport.h"
#include "skin/ComponentText.h"

#include <QFileInfo>

namespace {

QString onlyFile(const Arguments& args, const char* what) {
    if (args.positional.size() != 1)
        failUsage(QStringLiteral("expected one %1").arg(QLatin1String(what)));
    return args.positional.constFirst();
}

void runSkinCompile(const Arguments& args, const ToolContext&) {
    const QString source = onlyFile(args, "text file");
    const auto root = ui::componentFromText(QString::fromUtf8(readFile(source)),
                                            QFileInfo(source).absolutePath());
    if (!root)
        failInput(QStringLiteral("%1: %2").arg(source, root.error()));
    writeFile(args.required(QStringLiteral("--output")), ui::writeComponentStream(*root));
}

void runSkinDecompile(const Arguments& args, const ToolContext&) {
    const QString source = onlyFile(args, "skin file");
    const ui::StreamReadResult read = ui::readComponentStream(readFile(source));
    if (!read.complete)
        failInput(
            QStringLiteral("%1 is not a complete component stream: %2").arg(source, read.error));
    if (read.trailingBytes > 0)
        failInput(QStringLiteral("%1 has %2 bytes after its root component")
                      .arg(source)
                      .arg(read.trailingBytes));
    const auto text = ui::componentToText(read.root);
    if (!text)
        failInput(QStringLiteral("%1 cannot be written as text: %2").arg(source, text.error()));
    printText(text->chopped(1));
}

void runRender(const Arguments& args, const ToolContext& context) {
    if (!args.positional.isEmpty())
        failUsage(QStringLiteral("unexpected %1").arg(args.positional.constFirst()));
    runSkinRender(args, context);
}

} // namespace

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
          "SKIN.bin",
          "Prints a compiled skin in its text form; compiling that text gives the same bytes.",
          {},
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
          runRender}}};
    return command;
}
