/*
 * Turns progress reports into text on the form's status labels and positions on two bars. Print
 * writes to the run log and then shows the text, while progressText only shows it, and only when
 * text or kind has changed. The form and bars are held as QPointers, which become null when the
 * widgets are destroyed, so they are tested before use.
 */
#include "app/StatusPanel.h"

#include "runlog/RunLog.h"
#include "ui/Labels.h"
#include "ui/MainForm.h"
#include "ui/OtherControls.h"

#include <limits>

namespace app {

namespace {

QColor colourOf(runlog::MessageKind kind) {
    switch (kind) {
    case runlog::MessageKind::Error:
        return QColor(0xFF, 0x00, 0x00);
    case runlog::MessageKind::Warning:
        return QColor(0xFF, 0xFF, 0x00);
    case runlog::MessageKind::Normal:
        // Falls out to the green below, which also serves a value outside the enumeration.
        break;
    }
    return QColor(0x00, 0xFF, 0x00);
}

// Bars count in 32 bits; larger sizes are shown in proportion.
void setBar(ui::TuProgressBar* bar, qint64 position, qint64 maximum) {
    if (!bar)
        return;
    static constexpr qint64 kLargest = std::numeric_limits<int>::max();
    // A maximum of 5,000,000,000 gives scale 3, so the range ends at 1,666,666,666 and position
    // 2,500,000,000 is shown as 833,333,333. The added 1 makes up for the division rounding down.
    const qint64 scale = maximum > kLargest ? maximum / kLargest + 1 : 1;
    const auto scaled = [scale](qint64 value) {
        // A negative position or size becomes 0.
        return static_cast<int>(std::clamp<qint64>(value / scale, 0, kLargest));
    };
    bar->setRange(0, scaled(maximum));
    bar->setValue(scaled(position));
}

void fill(ui::TuProgressBar* bar) {
    if (!bar)
        return;
    // A maximum of 0 is raised to 1, so the bar has a range to fill.
    const int maximum = qMax(1, bar->maximum());
    bar->setRange(0, maximum);
    bar->setValue(maximum);
}

} // namespace

void StatusPanel::bindBars(ui::TuProgressBar* current, ui::TuProgressBar* overall) {
    m_current = current;
    m_overall = overall;
}

void StatusPanel::Print(const QString& text, runlog::MessageKind kind) {
    runlog::WriteLog(QStringLiteral("Print ") + text);
    show(text, kind);
}

void StatusPanel::progressText(const QString& text, std::optional<runlog::MessageKind> kind) {
    // Without a kind the last one is kept, so a text that follows an error stays red.
    if (text != m_text || kind.value_or(m_kind) != m_kind)
        show(text, kind.value_or(m_kind));
}

void StatusPanel::show(const QString& text, runlog::MessageKind kind) {
    m_text = text;
    m_kind = kind;
    if (!m_form)
        return;
    for (ui::SkinControl* control : m_form->controls())
        if (auto* label = qobject_cast<ui::TuInfLable*>(control->widget()))
            label->showStatus(text, colourOf(kind));
}

void StatusPanel::stepsChanged(qint64 done, qint64 count) {
    setBar(m_overall, done, count);
}

void StatusPanel::fileStarted(const QString&) {
    // Empties the bar for the new file; the range is provisional until fileProgressed brings the
    // size.
    setBar(m_current, 0, 100);
}

void StatusPanel::fileProgressed(qint64 position, qint64 size) {
    setBar(m_current, position, size);
}

void StatusPanel::fileHint(const QString& text) {
    if (m_current)
        m_current->setToolTip(text);
}

void StatusPanel::fileFinished() {
    if (m_current)
        m_current->setValue(m_current->maximum());
}

void StatusPanel::finished(const base::Status& result) {
    // A failed job's bars stay where it stopped.
    if (!result)
        return;
    fill(m_current);
    fill(m_overall);
}

} // namespace app
