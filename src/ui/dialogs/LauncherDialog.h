#pragma once

#include "runlog/Prompt.h"
#include "ui/dialogs/InputRules.h"

#include <QDialog>
#include <QPointer>
#include <utility>

class QBoxLayout;
class QFormLayout;
class QLineEdit;
class QPushButton;

namespace ui {

// A plain dialog of the launcher: its first box takes the keyboard focus each
// time it opens, and refused input is told through the prompts.
class LauncherDialog : public QDialog {
public:
    LauncherDialog(runlog::IPromptSink& prompts, QWidget* parent);

    // Left and top put the dialog's middle on the window's middle.
    void placeOver(const QWidget& window);

protected:
    // A box named `objectName` with its label; `maxLength` 0 leaves the length free.
    QLineEdit* addField(QFormLayout& form, const char* objectName, const QString& label,
                        int maxLength = 0, bool masked = false);
    // The default button and "取消", which cancels, right-aligned below `layout`.
    std::pair<QPushButton*, QPushButton*> addButtons(QBoxLayout& layout, const QString& okText,
                                                     const char* okName = "btnOK",
                                                     const char* cancelName = "btnCancel");
    void refuse(const InputRefusal& refusal);
    void inform(const QString& text, const QString& caption);

    void showEvent(QShowEvent* event) override;

    runlog::IPromptSink& m_prompts;
    QPointer<QWidget> m_firstField;
};

} // namespace ui
