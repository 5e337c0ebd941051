#include "Commands.h"
#include "ToolSupport.h"
#include "ui/ComponentText.h"

#include <QFileInfo>
#include <cstdio>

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
        const QByteArray text = ui::componentToText(read.root).toUtf8();
        std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
        return;
    }
    failUsage(QStringLiteral("expected compile, decompile or render"));
}
