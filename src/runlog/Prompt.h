#pragma once

#include <QString>

namespace runlog {

enum class PromptIcon { None, Error, Warning, Information, Question };
enum class PromptButtons { Ok, OkCancel, YesNo };
enum class PromptAnswer { Ok, Cancel, Yes, No };

// Modal message boxes as the lower layers reach them: a QMessageBox in the
// launcher, a recorder that answers in tests.
class IPromptSink {
public:
    virtual ~IPromptSink() = default;
    virtual PromptAnswer MessageBox(const QString& text, const QString& caption, PromptIcon icon,
                                    PromptButtons buttons = PromptButtons::Ok) = 0;
};

} // namespace runlog
