/*
 * Implements a frameless text box that paints a grey hint over itself, and its account and
 * password variants. The current hint is m_helpText, while HelpTextDef remembers the one to
 * restore. Gaining focus calls enteringBox(), where the variants clear the hint, and losing focus
 * with nothing typed puts HelpTextDef back. The hint is never part of text(), so reading the box
 * gives only what was entered.
 */
#include "ui/Edits.h"

#include "ui/SkinValues.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>

namespace ui {

TuEdit::TuEdit(QWidget* parent) : QLineEdit(parent), SkinControl(this) {
    HelpTextFont = QFont(QStringLiteral("宋体"));
    HelpTextFont.setPointSize(9);
    setFrame(false);
}

void TuEdit::setHelpText(const QString& text) {
    // The first non-empty text set here becomes the one that focusOutEvent restores; later calls
    // change only the current hint.
    if (HelpTextDef.isEmpty())
        HelpTextDef = text;
    if (this->text().isEmpty() && text.isEmpty())
        clear();
    m_helpText = text;
    update();
}

const SkinProperties& TuEdit::skinProperties() const {
    using namespace skinvalue;
    static const SkinProperties properties =
        SkinControl::skinProperties() +
        SkinProperties{
            {"HelpText", kText, "the grey text shown while the box is empty and not focused"},
            {"HelpTextFont.Name", kText, "the help text's font family (default 宋体)"},
            {"HelpTextFont.Size", "integer, points, 1 to 512", "the help text's size (default 9)"},
            {"HelpTextFont.Height", "integer, pixels, -512 to 512",
             "the help text's size in pixels"},
            {"HelpTextFont.Color", kColour, "the help text's colour"},
            {"HelpTextFont.Style", "set of fsBold, fsItalic, fsUnderline, fsStrikeOut",
             "the help text's style"},
            {"HelpTextFont.*", kAny, "other help-text font properties: accepted, no effect"},
            {"Text", kText, "the text the box starts with"},
            {"PasswordChar", kText, "any character but #0 hides what is typed"},
            {"PassWordChar", kText, "the same as PasswordChar"},
            {"Color", kColour, "the box's background"},
            {"AutoSize", kAny, "accepted, no effect (the box centres its text)"},
            {"BorderStyle", kAny, "accepted, no effect (the box has no frame)"},
            {"Ctl3D", kAny, "accepted, no effect"},
            {"MaxLength", kAny, "accepted, no effect"},
        };
    return properties;
}

bool TuEdit::setOwnProperty(QByteArrayView name, const StreamValue& value) {
    // A HelpText or Text value that is not text matches no branch and is reported as not handled.
    if (name == "HelpText" && textValue(value)) {
        setHelpText(*textValue(value));
    } else if (name.startsWith("HelpTextFont.")) {
        // Drops the 13 characters of "HelpTextFont." so that the shared font code can be used:
        // "HelpTextFont.Size" becomes "Font.Size".
        const QByteArray fontName = "Font." + name.sliced(13).toByteArray();
        return applyFontProperty(HelpTextFont, HelpTextColor, fontName, value);
    } else if (name == "Text" && textValue(value)) {
        setText(*textValue(value));
    } else if (name == "PassWordChar" || name == "PasswordChar") {
        const QString c = textValue(value).value_or(QString());
        // An empty or non-text value gives a null character, which switches the box back to plain
        // text, as does character #0.
        setPasswordCharacter(c.isEmpty() ? QChar() : c.front());
    } else if (name == "Color") {
        if (const auto color = colorValue(value)) {
            QPalette p = palette();
            // Base is the palette role a line edit fills its background with. A value that is no
            // colour leaves the palette alone but still counts as handled.
            p.setColor(QPalette::Base, *color);
            setPalette(p);
        }
    } else if (name == "AutoSize" || name == "BorderStyle" || name == "Ctl3D" ||
               name == "MaxLength") {
        // Accepted; the box keeps its own frame and centres its text.
    } else {
        return false;
    }
    return true;
}

void TuEdit::setPasswordCharacter(QChar character) {
    m_passwordCharacter = character;
    setEchoMode(character.isNull() ? Normal : Password);
    // The box takes its mask from its style (SkinStyle answers with this
    // character) only when told that the style changed.
    QEvent changed(QEvent::StyleChange);
    QCoreApplication::sendEvent(this, &changed);
}

void TuEdit::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    // The base class has already drawn the box, so the hint goes on top, and only when there is
    // nothing it could cover.
    if (hasFocus() || !text().isEmpty() || m_helpText.isEmpty())
        return;
    QPainter painter(this);
    painter.setFont(HelpTextFont);
    painter.setPen(HelpTextColor);
    const int textHeight = QFontMetrics(HelpTextFont).height();
    // Centred, then raised by 2 pixels: a box 30 high with text 12 high draws from y = (30 - 12) /
    // 2 - 2 = 7. The left inset of 5 is taken off the width, so the hint ends at the right edge.
    painter.drawText(5, (height() - textHeight) / 2 - 2, width() - 5, textHeight,
                     Qt::AlignLeft | Qt::AlignVCenter, m_helpText);
}

void TuEdit::keyPressEvent(QKeyEvent* event) {
    // Enter types nothing and starts nothing.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Accepting the key keeps it from the parent, where a dialog could press its default
        // button; skipping the base class keeps returnPressed from being emitted.
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TuEdit::focusInEvent(QFocusEvent* event) {
    enteringBox();
    QLineEdit::focusInEvent(event);
}

void TuEdit::focusOutEvent(QFocusEvent* event) {
    if (text().isEmpty())
        setHelpText(HelpTextDef);
    QLineEdit::focusOutEvent(event);
}

TuIDEdit::TuIDEdit(QWidget* parent) : TuEdit(parent) {
    // Leaves HelpTextDef empty, so a HelpText from the skin can still become the restored hint.
    setDefaultHelpText(QStringLiteral("用户名/邮箱/手机号"));
}

void TuIDEdit::enteringBox() {
    // The hint is cleared only while no account is entered.
    if (text().isEmpty() && !HelpText().isEmpty()) {
        setHelpText(QString());
        clear();
    }
}

TuPWEdit::TuPWEdit(QWidget* parent) : TuEdit(parent) {
    setPasswordCharacter(QLatin1Char('*'));
    setDefaultHelpText(QStringLiteral("请输入密码"));
}

// Unlike the account box, clears the hint whether or not a password is already there.
void TuPWEdit::enteringBox() {
    setHelpText(QString());
}

} // namespace ui
