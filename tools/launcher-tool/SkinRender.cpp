#include "Commands.h"
#include "ToolSupport.h"
#include "ui/MainForm.h"
#include "ui/SkinData.h"

#include <QJsonArray>
#include <QJsonDocument>

void runSkinRender(const Arguments& args, const ToolContext& context) {
    const QString output = args.required(QStringLiteral("--output"));
    QByteArray stream;
    if (args.has(QStringLiteral("--skin")) == args.has(QStringLiteral("--launcher")))
        failUsage(QStringLiteral("give either --skin SKIN.bin or --launcher PACKED_EXE"));
    if (args.has(QStringLiteral("--skin"))) {
        stream = readFile(args.value(QStringLiteral("--skin")));
    } else {
        const auto read = ui::readSkinData(args.value(QStringLiteral("--launcher")), context.keys);
        if (!read)
            failInput(read.error());
        stream = *read;
    }
    const ui::StreamReadResult skin = ui::readComponentStream(stream);
    if (skin.root.className.isEmpty())
        failInput(QStringLiteral("the skin holds no window: %1").arg(skin.error));

    // Loaded as the launcher loads it: whatever could be read.
    ui::TMainForm form;
    form.LoadFromComponent(skin.root);
    form.moveAlphaImagesToBackdrop();
    form.ensurePolished();
    const QImage picture = form.composed();
    if (!picture.save(output, "PNG"))
        failInput(QStringLiteral("cannot write %1").arg(output));

    if (args.flag(QStringLiteral("--tree"))) {
        QJsonArray controls;
        for (const ui::SkinControl* control : form.controls()) {
            const QWidget* w = control->widget();
            const QPoint at = w->mapTo(&form, QPoint(0, 0));
            controls.append(
                QJsonObject{{QStringLiteral("class"), QString::fromLatin1(control->skinClass())},
                            {QStringLiteral("name"), w->objectName()},
                            {QStringLiteral("left"), at.x()},
                            {QStringLiteral("top"), at.y()},
                            {QStringLiteral("width"), w->width()},
                            {QStringLiteral("height"), w->height()},
                            {QStringLiteral("visible"), control->skinVisible()}});
        }
        printText(
            QString::fromUtf8(QJsonDocument(controls).toJson(QJsonDocument::Indented)).trimmed());
    }
}
