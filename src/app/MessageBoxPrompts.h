#pragma once

#include "runlog/Prompt.h"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace app {

// Message boxes over the main window, kept above it. Once the launcher is
// closing no further box appears: the answer is the cancelling one. A box
// that is still open is not opened a second time over itself (a timer may ask
// again while it waits): the second asking gets the cancelling answer.
class MessageBoxPrompts : public runlog::IPromptSink {
public:
    runlog::PromptAnswer
    MessageBox(const QString& text, const QString& caption, runlog::PromptIcon icon,
               runlog::PromptButtons buttons = runlog::PromptButtons::Ok) override;

    void setParent(QWidget* parent) { m_parent = parent; }
    void silence() { m_silent = true; }

private:
    QPointer<QWidget> m_parent;
    bool m_silent = false;
    QList<std::pair<QString, QString>> m_open; // caption and text of the boxes shown
};

// The box the program shows when it cannot start, before any window exists.
void showStartupError(const QString& text);
// A plain box, without icon, during start-up; the start goes on after it.
void showStartupNotice(const QString& text);

} // namespace app
