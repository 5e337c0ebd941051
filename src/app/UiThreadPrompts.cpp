/*
 * Passes message boxes straight through on the UI thread and queues them there from other threads.
 */
#include "app/UiThreadPrompts.h"

#include <QThread>

namespace app {

runlog::PromptAnswer UiThreadPrompts::MessageBox(const QString& text, const QString& caption,
                                                 runlog::PromptIcon icon,
                                                 runlog::PromptButtons buttons) {
    if (QThread::currentThread() == m_uiObject.thread())
        return m_prompts.MessageBox(text, caption, icon, buttons);
    QMetaObject::invokeMethod(
        &m_uiObject,
        [prompts = &m_prompts, text, caption, icon, buttons] {
            prompts->MessageBox(text, caption, icon, buttons);
        },
        Qt::QueuedConnection);
    // Returned before the box has been shown, so a worker must not take this as the user's choice.
    return runlog::PromptAnswer::Ok;
}

} // namespace app
