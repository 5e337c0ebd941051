#pragma once

#include "ui/MainForm.h"
#include "ui/OtherControls.h"
#include "update/ProgressListener.h"

#include <QPointer>
#include <QString>

namespace app {

// The window's status lines and its two bars, and the only reader of
// progress: every job reports here, and nothing else writes them.
class StatusPanel : public update::ProgressListener {
public:
    void setMainForm(ui::TMainForm* mainForm) { m_form = mainForm; }
    void bindBars(ui::TuProgressBar* current, ui::TuProgressBar* overall);
    ui::TuProgressBar* currentBar() const { return m_current; }
    ui::TuProgressBar* overallBar() const { return m_overall; }

    void Print(const QString& text, runlog::MessageKind kind) override;
    void progressText(const QString& text, std::optional<runlog::MessageKind> kind) override;
    void stepsChanged(qint64 done, qint64 count) override;
    void fileStarted(const QString& name) override;
    void fileProgressed(qint64 position, qint64 size) override;
    void fileHint(const QString& text) override;
    void fileFinished() override;
    void finished(const base::Status& result) override;

private:
    void show(const QString& text, runlog::MessageKind kind);

    QPointer<ui::TMainForm> m_form;
    QPointer<ui::TuProgressBar> m_current;
    QPointer<ui::TuProgressBar> m_overall;
    QString m_text;
    runlog::MessageKind m_kind = runlog::MessageKind::Normal;
};

} // namespace app
