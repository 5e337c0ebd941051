#pragma once

#include "ui/SkinControl.h"

#include <QLineEdit>

namespace ui {

// An edit box that shows a help text while it is empty and unfocused.
class TuEdit : public QLineEdit, public SkinControl {
    Q_OBJECT
public:
    const SkinProperties& skinProperties() const override;
    explicit TuEdit(QWidget* parent = nullptr);

    const QString& HelpText() const { return m_helpText; }
    // Also sets HelpTextDef while that is still empty.
    void setHelpText(const QString& text);
    QString HelpTextDef;
    QFont HelpTextFont;
    QColor HelpTextColor = QColor(192, 192, 192); // silver
    // The character each typed one shows as (under SkinStyle); none shows the text.
    QChar passwordCharacter() const { return m_passwordCharacter; }
    void setPasswordCharacter(QChar character);

protected:
    bool setOwnProperty(QByteArrayView name, const StreamValue& value) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // What entering the box does to the help text.
    virtual void enteringBox() {}
    // The class's own help text; HelpTextDef stays for the skin's.
    void setDefaultHelpText(const QString& text) { m_helpText = text; }

private:
    QString m_helpText;
    QChar m_passwordCharacter;
};

// The account box.
class TuIDEdit : public TuEdit {
    Q_OBJECT
public:
    explicit TuIDEdit(QWidget* parent = nullptr);

protected:
    void enteringBox() override;
};

// The password box.
class TuPWEdit : public TuEdit {
    Q_OBJECT
public:
    explicit TuPWEdit(QWidget* parent = nullptr);

protected:
    void enteringBox() override;
};

} // namespace ui
