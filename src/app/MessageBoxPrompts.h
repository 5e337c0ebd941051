#pragma once

#include "app/core/Prompt.h"

#include <QPointer>
#include <QWidget>

namespace app {

// Message boxes over the main window, kept above it. Once the launcher is
// closing no further box appears: the answer is the cancelling one.
class MessageBoxPrompts : public core::IPromptSink {
public:
    core::PromptAnswer MessageBox(const QString& text, const QString& caption,
                                  core::PromptIcon icon,
                                  core::PromptButtons buttons = core::PromptButtons::Ok) override;

    void setParent(QWidget* parent) { m_parent = parent; }
    void silence() { m_silent = true; }

private:
    QPointer<QWidget> m_parent;
    bool m_silent = false;
};

// The box the program shows when it cannot start, before any window exists.
void showStartupError(const QString& text);
// A plain box, without icon, during start-up; the start goes on after it.
void showStartupNotice(const QString& text);

} // namespace app
