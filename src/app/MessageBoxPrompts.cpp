#include "app/MessageBoxPrompts.h"

#include "app/core/RunLog.h"

#include <QGuiApplication>
#include <QMessageBox>

namespace app {

namespace {

QMessageBox::Icon boxIcon(core::PromptIcon icon) {
    switch (icon) {
    case core::PromptIcon::Error:
        return QMessageBox::Critical;
    case core::PromptIcon::Warning:
        return QMessageBox::Warning;
    case core::PromptIcon::Information:
        return QMessageBox::Information;
    case core::PromptIcon::Question:
        return QMessageBox::Question;
    case core::PromptIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

core::PromptAnswer MessageBoxPrompts::MessageBox(const QString& text, const QString& caption,
                                                 core::PromptIcon icon,
                                                 core::PromptButtons buttons) {
    core::WriteLog(QStringLiteral("MessageBox %1: %2").arg(caption, text));
    const bool yesNo = buttons == core::PromptButtons::YesNo;
    const core::PromptAnswer refusal = yesNo ? core::PromptAnswer::No
                                       : buttons == core::PromptButtons::OkCancel
                                           ? core::PromptAnswer::Cancel
                                           : core::PromptAnswer::Ok;
    if (m_silent)
        return refusal;

    QMessageBox box(boxIcon(icon), caption, text, QMessageBox::NoButton, m_parent);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.setTextFormat(Qt::PlainText);
    switch (buttons) {
    case core::PromptButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case core::PromptButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case core::PromptButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    }
    const int answer = box.exec();
    if (m_silent)
        return refusal;
    switch (answer) {
    case QMessageBox::Ok:
        return core::PromptAnswer::Ok;
    case QMessageBox::Yes:
        return core::PromptAnswer::Yes;
    case QMessageBox::No:
        return core::PromptAnswer::No;
    default:
        return refusal;
    }
}

void showStartupError(const QString& text) {
    core::WriteLog(QStringLiteral("MessageBox 提示: ") + text);
    QMessageBox box(QMessageBox::Critical, QStringLiteral("提示"), text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void showStartupNotice(const QString& text) {
    core::WriteLog(QStringLiteral("MessageBox: ") + text);
    QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), text,
                    QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace app
