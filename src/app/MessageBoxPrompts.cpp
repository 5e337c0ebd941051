/*
 * Shows modal message boxes and turns the button pressed into a prompt answer, writing the text to
 * the run log before anything else, so that suppressed prompts are recorded too. MessageBox()
 * works out a refusing answer first and falls back on it whenever no box may appear or no clear
 * choice comes back. The silent flag and the list of open boxes decide whether a box may appear.
 * The two start-up functions stand apart from both and take no parent.
 */
#include "app/MessageBoxPrompts.h"

#include "runlog/RunLog.h"

#include <QGuiApplication>
#include <QMessageBox>

namespace app {

namespace {

QMessageBox::Icon boxIcon(runlog::PromptIcon icon) {
    switch (icon) {
    case runlog::PromptIcon::Error:
        return QMessageBox::Critical;
    case runlog::PromptIcon::Warning:
        return QMessageBox::Warning;
    case runlog::PromptIcon::Information:
        return QMessageBox::Information;
    case runlog::PromptIcon::Question:
        return QMessageBox::Question;
    case runlog::PromptIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

runlog::PromptAnswer MessageBoxPrompts::MessageBox(const QString& text, const QString& caption,
                                                   runlog::PromptIcon icon,
                                                   runlog::PromptButtons buttons) {
    runlog::WriteLog(QStringLiteral("MessageBox %1: %2").arg(caption, text));
    const bool yesNo = buttons == runlog::PromptButtons::YesNo;
    // The refusal depends on the buttons offered: No for YesNo, Cancel for OkCancel, and Ok where
    // Ok is the only button.
    const runlog::PromptAnswer refusal = yesNo ? runlog::PromptAnswer::No
                                         : buttons == runlog::PromptButtons::OkCancel
                                             ? runlog::PromptAnswer::Cancel
                                             : runlog::PromptAnswer::Ok;
    if (m_silent)
        return refusal;
    // Caption and text alone identify a box; the same pair with another icon or other buttons
    // still counts as already open.
    const std::pair<QString, QString> shown(caption, text);
    if (m_open.contains(shown))
        return refusal;

    QMessageBox box(boxIcon(icon), caption, text, QMessageBox::NoButton, m_parent);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // Plain text keeps Qt from interpreting markup that the message happens to contain.
    box.setTextFormat(Qt::PlainText);
    switch (buttons) {
    case runlog::PromptButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case runlog::PromptButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case runlog::PromptButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    }
    // exec() runs a nested event loop, in which timers and signals can call this method again, so
    // the pair must be listed before it and taken off after it.
    m_open.append(shown);
    const int answer = box.exec();
    m_open.removeOne(shown);
    // silence() may have been called while the box was open; a Yes given then is still turned into
    // the refusal.
    if (m_silent)
        return refusal;
    switch (answer) {
    case QMessageBox::Ok:
        return runlog::PromptAnswer::Ok;
    case QMessageBox::Yes:
        return runlog::PromptAnswer::Yes;
    case QMessageBox::No:
        return runlog::PromptAnswer::No;
    // Cancel arrives here as well, since the refusal for OkCancel is already Cancel.
    default:
        return refusal;
    }
}

void showStartupError(const QString& text) {
    runlog::WriteLog(QStringLiteral("MessageBox 提示: ") + text);
    QMessageBox box(QMessageBox::Critical, QStringLiteral("提示"), text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void showStartupNotice(const QString& text) {
    runlog::WriteLog(QStringLiteral("MessageBox: ") + text);
    QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), text,
                    QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace app
