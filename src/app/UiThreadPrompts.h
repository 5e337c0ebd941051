#pragma once

#include "runlog/Prompt.h"

#include <QObject>

namespace app {

// Message boxes asked for from a worker thread (the first-aid start) are
// shown on the UI thread, without the worker waiting for them: waiting could
// hold up the exit while the worker is being stopped.
class UiThreadPrompts : public runlog::IPromptSink {
public:
    UiThreadPrompts(QObject& uiObject, runlog::IPromptSink& prompts)
        : m_uiObject(uiObject), m_prompts(prompts) {}

    runlog::PromptAnswer MessageBox(const QString& text, const QString& caption,
                                    runlog::PromptIcon icon,
                                    runlog::PromptButtons buttons) override;

private:
    QObject& m_uiObject;
    runlog::IPromptSink& m_prompts;
};

} // namespace app
