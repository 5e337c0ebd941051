#include "Commands.h"
#include "ToolSupport.h"
#include "skin/ComponentText.h"

#include <QFileInfo>

void runSkin(const QStringList& words, const ToolContext& context) {
    const Arguments args(words,
                         {QStringLiteral("--output"), QStringLiteral("--skin"),
                          QStringLiteral("--launcher"), QStringLiteral("--scale")},
                         {QStringLiteral("--tree")});
    const QString mode = args.positional.value(0);
    if (mode == QLatin1String("render") && args.positional.size() == 1) {
        runSkinRender(args, context);
        return;
    }
    if (mode == QLatin1String("compile") && args.positional.size() == 2) {
        const QString source = args.positional[1];
        const auto root = ui::componentFromText(QString::fromUtf8(readFile(source)),
                                                QFileInfo(source).absolutePath());
        if (!root)
            failInput(QStringLiteral("%1: %2").arg(source, root.error()));
        writeFile(args.required(QStringLiteral("--output")), ui::writeComponentStream(*root));
        return;
    }
    if (mode == QLatin1String("decompile") && args.positional.size() == 2) {
        const QString source = args.positional[1];
        const ui::StreamReadResult read = ui::readComponentStream(readFile(source));
        if (!read.complete)
            failInput(QStringLiteral("%1 is not a complete component stream: %2")
                          .arg(source, read.error));
        if (read.trailingBytes > 0)
            failInput(QStringLiteral("%1 has %2 bytes after its root component")
                          .arg(source)
                          .arg(read.trailingBytes));
        const auto text = ui::componentToText(read.root);
        if (!text)
            failInput(QStringLiteral("%1 cannot be written as text: %2").arg(source, text.error()));
        printText(text->chopped(1));
        return;
    }
    failUsage(QStringLiteral("expected compile, decompile or render"));
}
