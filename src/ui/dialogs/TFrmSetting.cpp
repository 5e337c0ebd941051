/*
 * Shows the game's display settings and writes them back when the player confirms. LoadConfig
 * copies the shared settings into the controls and done() copies the controls back, on acceptance
 * only, so cancelling changes nothing. A link-like label hands a request to choose the game folder
 * again to the onHomePath callback.
 */
#include "ui/dialogs/TFrmSetting.h"

#include "ui/dialogs/ResolutionChoices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEnterEvent>
#include <QFormLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

namespace {

// An underlined label that turns blue under the mouse and acts on a click.
class LinkLabel : public QLabel {
public:
    LinkLabel(const QString& text, std::function<void()> clicked, QWidget* parent)
        : QLabel(text, parent), m_clicked(std::move(clicked)) {
        QFont underlined = font();
        underlined.setUnderline(true);
        setFont(underlined);
        setCursor(Qt::PointingHandCursor);
        setColour(Qt::black);
    }

protected:
    void enterEvent(QEnterEvent* event) override {
        setColour(Qt::blue);
        QLabel::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override {
        setColour(Qt::black);
        QLabel::leaveEvent(event);
    }
    // A widget still gets the release after the mouse is dragged off it, so the position check
    // lets the player cancel a click by moving away.
    void mouseReleaseEvent(QMouseEvent* event) override {
        QLabel::mouseReleaseEvent(event);
        if (rect().contains(event->position().toPoint()) && m_clicked)
            m_clicked();
    }

private:
    // Changes a copy of the palette and sets it again, because palette() gives read-only access.
    void setColour(const QColor& colour) {
        QPalette colours = palette();
        colours.setColor(QPalette::WindowText, colour);
        setPalette(colours);
    }
    std::function<void()> m_clicked;
};

QCheckBox* checkBox(const char* objectName, const QString& text, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(objectName));
    // Boxes start checked, so LoadConfig must run before the dialog is shown; otherwise confirming
    // would store windowed mode, vertical sync and 3D as on, with the first listed resolution.
    box->setChecked(true);
    return box;
}

} // namespace

TFrmSetting::TFrmSetting(localsettings::LocalSettings& settings, const QStringList& resolutions,
                         runlog::IPromptSink& prompts, QWidget* parent)
    : LauncherDialog(prompts, parent), m_settings(settings) {
    setObjectName(QStringLiteral("TFrmSetting"));
    setWindowTitle(QStringLiteral("游戏设置"));
    setWindowFlag(Qt::Tool);

    chkMainI = checkBox("chkMainI", QStringLiteral("经典界面"), this);
    // Stays checked and cannot be clicked, and LoadConfig leaves it alone, so confirming stores an
    // InterfaceStyle of 0.
    chkMainI->setEnabled(false);
    chkWindow = checkBox("chkWindow", QStringLiteral("窗口模式"), this);
    cbbScreenSize = new QComboBox(this);
    cbbScreenSize->setObjectName(QStringLiteral("cbbScreenSize"));
    cbbScreenSize->addItems(resolutions);
    chkVBlank = checkBox("chkVBlank", QStringLiteral("垂直同步"), this);
    chk3D = checkBox("chk3D", QStringLiteral("3D加速"), this);
    LabHomePath = new LinkLabel(
        QStringLiteral("重新设置塔恩目录"),
        [this] {
            // Tested at each click, so onHomePath can be set after construction; while it is
            // empty, a click does nothing.
            if (onHomePath)
                onHomePath();
        },
        this);
    LabHomePath->setObjectName(QStringLiteral("LabHomePath"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chkMainI);
    layout->addWidget(chkWindow);
    auto* size = new QFormLayout;
    auto* sizeLabel = new QLabel(QStringLiteral("分辨率"), this);
    sizeLabel->setObjectName(QStringLiteral("LabelDisplaySize"));
    size->addRow(sizeLabel, cbbScreenSize);
    layout->addLayout(size);
    layout->addWidget(chkVBlank);
    layout->addWidget(chk3D);
    layout->addWidget(LabHomePath);
    QPushButton* ok = addButtons(*layout, QStringLiteral("确定")).first;
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    m_firstField = chkWindow;
}

void TFrmSetting::LoadConfig() {
    // The box means windowed while the setting means full screen, so the value is inverted here
    // and again in done().
    chkWindow->setChecked(!m_settings.FullScreen);
    chkVBlank->setChecked(m_settings.WaitVBlank);
    chk3D->setChecked(m_settings.Do3D);
    const QStringList items = [this] {
        QStringList texts;
        for (int i = 0; i < cbbScreenSize->count(); ++i)
            texts.append(cbbScreenSize->itemText(i));
        return texts;
    }();
    cbbScreenSize->setCurrentIndex(
        resolutionIndexFor(items, m_settings.ScreenWidth, m_settings.ScreenHeight));
}

void TFrmSetting::done(int result) {
    if (result == QDialog::Accepted) {
        m_settings.InterfaceStyle = chkMainI->isChecked() ? 0 : 1;
        m_settings.FullScreen = !chkWindow->isChecked();
        m_settings.WaitVBlank = chkVBlank->isChecked();
        m_settings.Do3D = chk3D->isChecked();
        m_settings.DisplayChosen = true;
        // When the selected text does not parse, for instance because the list is empty, the
        // earlier width and height are kept.
        if (const auto size = parseResolution(cbbScreenSize->currentText())) {
            m_settings.ScreenWidth = size->width();
            m_settings.ScreenHeight = size->height();
        }
    }
    // Called last, so the settings are already updated when the base class finishes the dialog,
    // and for either result.
    LauncherDialog::done(result);
}

} // namespace ui
