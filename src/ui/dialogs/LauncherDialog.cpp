/*
 * Supplies what the launcher's dialogs share: labelled boxes, a button row, centring over a window
 * and messages through the prompt sink. A derived constructor calls addField() for its boxes and
 * addButtons() for the buttons, then connects the OK button itself. The first box added is
 * remembered and focused on each show. Box object names matter, because refuse() uses them to find
 * the box a failed check points at.
 */
#include "ui/dialogs/LauncherDialog.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace ui {

LauncherDialog::LauncherDialog(runlog::IPromptSink& prompts, QWidget* parent)
    : QDialog(parent), m_prompts(prompts) {
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Masked boxes show "*" for each character typed.
    setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
}

// Sizes the dialog to its contents first, since the centring uses its width and height. With a
// window at left 100 and 800 wide, a dialog 300 wide goes to 100 + 500 / 2 = 350.
void LauncherDialog::placeOver(const QWidget& window) {
    adjustSize();
    const QRect outer = window.geometry();
    move(outer.left() + (outer.width() - width()) / 2,
         outer.top() + (outer.height() - height()) / 2);
}

// The box starts as a child of the dialog and moves to whichever widget the form is laid out on.
// It stays a descendant either way, so findChild() in refuse() still reaches it.
QLineEdit* LauncherDialog::addField(QFormLayout& form, const char* objectName, const QString& label,
                                    int maxLength, bool masked) {
    auto* box = new QLineEdit(this);
    box->setObjectName(QLatin1String(objectName));
    if (maxLength > 0)
        box->setMaxLength(maxLength);
    if (masked)
        box->setEchoMode(QLineEdit::Password);
    box->setMinimumWidth(180);
    form.addRow(label, box);
    if (!m_firstField)
        m_firstField = box;
    return box;
}

std::pair<QPushButton*, QPushButton*> LauncherDialog::addButtons(QBoxLayout& layout,
                                                                 const QString& okText,
                                                                 const char* okName,
                                                                 const char* cancelName) {
    auto* ok = new QPushButton(okText, this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    ok->setObjectName(QLatin1String(okName));
    ok->setDefault(true);
    cancel->setObjectName(QLatin1String(cancelName));
    // Without this, Cancel would become the default button on taking focus, and Enter would then
    // cancel.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    layout.addLayout(row);
    return {ok, cancel};
}

// An empty field name leaves the focus where it is, as does a name that matches no box. The focus
// moves before the message is given.
void LauncherDialog::refuse(const InputRefusal& refusal) {
    if (!refusal.field.isEmpty())
        if (auto* box = findChild<QLineEdit*>(refusal.field))
            box->setFocus();
    const bool notice = refusal.style == RefusalStyle::Notice;
    m_prompts.MessageBox(refusal.message,
                         notice ? QStringLiteral("提示信息") : QStringLiteral("提示"),
                         refusal.style == RefusalStyle::Error ? runlog::PromptIcon::Error
                                                              : runlog::PromptIcon::None);
}

void LauncherDialog::inform(const QString& text, const QString& caption) {
    m_prompts.MessageBox(text, caption, runlog::PromptIcon::Information);
}

void LauncherDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The pointer is null when the dialog has no boxes or the first one has been destroyed.
    if (m_firstField)
        m_firstField->setFocus();
}

} // namespace ui
