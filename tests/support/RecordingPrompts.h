/*
 * Stores each message box request in call order and returns the preset answer at once, so the code
 * under test never waits for a user. The answer stays in force for later prompts until the test
 * changes it.
 */
#pragma once

#include "runlog/Prompt.h"

#include <QList>

namespace testsupport {

// Message boxes as a test reads and answers them.
class RecordingPrompts : public runlog::IPromptSink {
public:
    struct Prompt {
        QString text;
        QString caption;
        runlog::PromptIcon icon;
        runlog::PromptButtons buttons;
    };
    runlog::PromptAnswer MessageBox(const QString& text, const QString& caption,
                                    runlog::PromptIcon icon,
                                    runlog::PromptButtons buttons) override {
        prompts.append({text, caption, icon, buttons});
        return answer;
    }

    QList<Prompt> prompts;
    runlog::PromptAnswer answer = runlog::PromptAnswer::Ok;
};

} // namespace testsupport
