#pragma once

#include "app/core/Prompt.h"

#include <QList>

namespace testsupport {

// Message boxes as a test reads and answers them.
class RecordingPrompts : public core::IPromptSink {
public:
    struct Prompt {
        QString text;
        QString caption;
        core::PromptIcon icon;
        core::PromptButtons buttons;
    };
    core::PromptAnswer MessageBox(const QString& text, const QString& caption,
                                  core::PromptIcon icon, core::PromptButtons buttons) override {
        prompts.append({text, caption, icon, buttons});
        return answer;
    }

    QList<Prompt> prompts;
    core::PromptAnswer answer = core::PromptAnswer::Ok;
};

} // namespace testsupport
