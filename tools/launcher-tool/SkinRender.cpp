#include "Commands.h"
#include "ToolSupport.h"
#include "skin/SkinData.h"
#include "ui/AccountButtonGroup.h"
#include "ui/CheckImageButton.h"
#include "ui/MainForm.h"
#include "ui/OtherControls.h"
#include "ui/SkinBinding.h"
#include "ui/WebBrowser.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// The launcher binds every control at start; a preview binds them the same
// way, with nobody to hand them to, and shows the SMS-code button only where
// the sign-in mode switch would.
class PreviewBinding : public ui::ISkinBindingTarget {
public:
    void bindWebBrowser(ui::TuWebBrowser* browser) override { m_browser = browser; }
    void bindPageAddress(ui::LinkKind, const QString&) override {}
    void bindProgressBars(ui::TuProgressBar*, ui::TuProgressBar*) override {}
    void bindTreeView(ui::TuTreeView*) override {}
    void bindResolutionCombobox(ui::TuResolutionCombobox*) override {}
    void bindEdits(ui::TuIDEdit*, ui::TuPWEdit*) override {}
    void bindPhoneBtn(ui::TuPhoneBtn* button) override { m_phone = button; }
    void bindLoginExchange(ui::TLoginExchange* exchange) override {
        if (m_phone)
            m_phone->setVisible(!exchange->Check);
    }

    // The operator's page as the player sees it once loaded, when it can be
    // reached; otherwise its link.
    void loadPage() {
        if (!m_browser || !ui::TuWebBrowser::embedsPages() || m_browser->OpenUrl().isEmpty())
            return;
        QEventLoop loop;
        QObject::connect(m_browser, &ui::TuWebBrowser::loadFinished, &loop, &QEventLoop::quit);
        m_browser->openSilently();
        loop.exec();
    }

private:
    ui::TuPhoneBtn* m_phone = nullptr;
    ui::TuWebBrowser* m_browser = nullptr;
};

} // namespace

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
    if (!skin.complete)
        printError(QStringLiteral("the skin loaded only in part: %1").arg(skin.error));

    // Loaded as the launcher loads it: whatever could be read.
    ui::TMainForm form;
    form.LoadFromComponent(skin.root);
    PreviewBinding binding;
    ui::bindSkin(form, binding);
    binding.loadPage();
    // The account buttons as a player first sees them: disabled until the gate allows them.
    const ui::AccountButtonGroup buttons(form);
    form.moveAlphaImagesToBackdrop();
    form.ensurePolished();
    if (form.width() <= 0 || form.height() <= 0)
        failInput(QStringLiteral("the skin's window %1 has no area (%2 by %3 pixels)")
                      .arg(QString::fromLatin1(skin.root.name))
                      .arg(form.width())
                      .arg(form.height()));
    // A device pixel ratio as a HiDPI screen would use it.
    const qreal scale = static_cast<qreal>(args.integer(QStringLiteral("--scale"), 1, 4, 1));
    const QImage picture = form.composed(scale);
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
