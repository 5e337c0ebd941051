/*
 * Draws skin buttons from images and turns clicks into calls on the registered application.
 * Property values arrive through setOwnProperty, which fills the pictures that currentPicture
 * chooses from and paintEvent draws. A click reaches clickedByPlayer, which runs the virtual
 * action, so a subclass supplies its behaviour without connecting a signal itself. Most actions
 * look up application() at click time and do nothing while none is registered.
 */
#include "ui/ImageButtons.h"

#include "ui/IuApplication.h"
#include "ui/SkinValues.h"

#include <QApplication>
#include <QPainter>

namespace ui {

TuImageButton::TuImageButton(QWidget* parent) : QAbstractButton(parent), SkinControl(this) {
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, &TuImageButton::clickedByPlayer);
}

// Returns true only when the property was taken. A picture name with a value that isn't binary
// leaves the image alone and ends in false, as an unknown name does.
bool TuImageButton::setOwnProperty(QByteArrayView name, const StreamValue& value) {
    QImage* picture = name == "Picture"           ? &Picture
                      : name == "PictureHot"      ? &PictureHot
                      : name == "PictureDown"     ? &PictureDown
                      : name == "PictureDisabled" ? &PictureDisabled
                                                  : nullptr;
    if (picture && value.type == ValueType::Binary) {
        *picture = pictureImage(value.bytes);
        update();
        return true;
    }
    if (name == "Caption" && textValue(value)) {
        setText(*textValue(value));
        return true;
    }
    return false;
}

// Disabled outranks pressed, and pressed outranks hovered. A state whose picture is missing falls
// through to the next test: a button pressed under the mouse with no PictureDown shows PictureHot,
// or Picture if that is missing too.
const QImage& TuImageButton::currentPicture() const {
    if (!isEnabled() && !PictureDisabled.isNull())
        return PictureDisabled;
    if (isDown() && !PictureDown.isNull())
        return PictureDown;
    if (m_hover && !PictureHot.isNull())
        return PictureHot;
    return Picture;
}

void TuImageButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage& picture = currentPicture();
    if (!picture.isNull()) {
        // The window's key colour, if it has one, is taken out at paint time, so the stored
        // pictures keep their original pixels.
        const auto key = windowKeyColour(this);
        painter.drawImage(rect(), key ? keyedOut(picture, *key) : picture);
    }
    if (!text().isEmpty()) {
        painter.setPen(fontColor());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
}

bool TuImageButton::hitButton(const QPoint& position) const {
    // A shape button: clicks on transparent (or key-coloured) pixels fall through.
    if (Picture.isNull() || width() <= 0 || height() <= 0)
        return QAbstractButton::hitButton(position);
    // Scales the click from button to picture coordinates, because paintEvent stretches the
    // picture over the whole button. With a 200x50 picture on a 100x25 button, a click at (30, 10)
    // tests pixel (60, 20). The sizes checked above keep the divisions from dividing by zero.
    const QPoint pixel(position.x() * Picture.width() / width(),
                       position.y() * Picture.height() / height());
    if (!Picture.valid(pixel))
        return false;
    const QColor colour = Picture.pixelColor(pixel);
    const auto key = windowKeyColour(this);
    // The shape comes from Picture in every state, so the clickable area doesn't change when
    // another picture is displayed. rgb() leaves alpha out, so the key test compares colour alone.
    return colour.alpha() > 0 && !(key && colour.rgb() == key->rgb());
}

void TuImageButton::enterEvent(QEnterEvent* event) {
    m_hover = true;
    // A repaint is needed because m_hover is read only when currentPicture runs during painting.
    update();
    QAbstractButton::enterEvent(event);
}

void TuImageButton::leaveEvent(QEvent* event) {
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// Classifies by the widget's real type. Null and buttons outside the account group, such as the
// close button, give an empty result.
std::optional<AccountButtonKind> accountButtonKind(const QWidget* widget) {
    if (qobject_cast<const TuQQBtton*>(widget))
        return AccountButtonKind::QQ;
    if (qobject_cast<const TuWeiXinBtton*>(widget))
        return AccountButtonKind::WeChat;
    if (qobject_cast<const TuStartBtton*>(widget) ||
        qobject_cast<const TuRegisterButton*>(widget) ||
        qobject_cast<const TuChangePassButton*>(widget) ||
        qobject_cast<const TuGetBackPassButton*>(widget))
        return AccountButtonKind::Account;
    return std::nullopt;
}

// The button is disabled before action and enabled after it returns, so a further click can't
// start the same work if action processes events meanwhile. Buttons that answer false skip both
// calls, which leaves their enabled state to whoever else controls it.
void TuImageButton::clickedByPlayer() {
    if (!disablesWhileRunning()) {
        action();
        return;
    }
    setEnabled(false);
    action();
    setEnabled(true); // also after a failed call
}

// Defines both overrides of one button class. The body may use the local name app, which is
// non-null there.
#define ACTION(Class, disables, body)                                                              \
    void Class::action() {                                                                         \
        IuApplication* app = application();                                                        \
        if (app) {                                                                                 \
            body;                                                                                  \
        }                                                                                          \
    }                                                                                              \
    bool Class::disablesWhileRunning() const {                                                     \
        return disables;                                                                           \
    }

ACTION(TuStartBtton, false, app->StartGame())
ACTION(TuConfigButton, false, app->ShowSettings())
ACTION(TuRegisterButton, false, app->ShowNewAccount())
ACTION(TuChangePassButton, false, app->ShowChangePassword())
ACTION(TuGetBackPassButton, false, app->ShowGetBackPassword())
ACTION(TuRepairButton, false, app->OpenDownload())
ACTION(TuPhoneRepairButton, false, app->ShowPhoneRegister())
ACTION(TuResolutionButton, false, app->DropResolutionList())
ACTION(Tu360Btton, true, app->Start360())
ACTION(TuQQBtton, false, app->LoginQueryQQandWXUrl(2))
ACTION(TuWeiXinBtton, false, app->LoginQueryQQandWXUrl(1))
#undef ACTION

void TuCloseButton::action() {
    // Without a registered application the button still works by closing its own window.
    if (IuApplication* app = application())
        app->CloseApp();
    else
        window()->close();
}
bool TuCloseButton::disablesWhileRunning() const {
    return false;
}

void TuMinimizeButton::action() {
    // Hidden windows are skipped because showMinimized would also make them visible.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible())
            top->showMinimized();
}
bool TuMinimizeButton::disablesWhileRunning() const {
    return false;
}

bool TuURLButton::setOwnProperty(QByteArrayView name, const StreamValue& value) {
    if (name == "URL" && textValue(value)) {
        URL = *textValue(value);
        return true;
    }
    if (name == "URLKind" && value.type == ValueType::Ident) {
        static const QStringList kinds = {QStringLiteral("ukCustom"), QStringLiteral("ukHomePage"),
                                          QStringLiteral("ukPayPage"),
                                          QStringLiteral("ukContactPage")};
        // The list must keep the order of TuURLKind, since the index becomes the enum value:
        // "ukPayPage" is at 2 and gives ukPayPage. An unknown name gives -1, which is raised to 0,
        // ukCustom.
        URLKind = static_cast<TuURLKind>(std::max<qsizetype>(0, kinds.indexOf(value.text)));
        return true;
    }
    return TuImageButton::setOwnProperty(name, value);
}

void TuURLButton::action() {
    if (IuApplication* app = application())
        app->OpenURL(URL);
}

TCheckImageButton::TCheckImageButton(QWidget* parent) : TuImageButton(parent) {
    resize(150, 35);
}

bool TCheckImageButton::setOwnProperty(QByteArrayView name, const StreamValue& value) {
    if (name == "Check" && boolValue(value)) {
        Check = *boolValue(value);
        update();
        return true;
    }
    if (name == "PictureHot" || name == "PictureDown")
        return false; // a check button has only its normal and disabled pictures
    return TuImageButton::setOwnProperty(name, value);
}

// Depends on Check alone, not on hover, press or enabled state. An unchecked button without
// PictureDisabled shows Picture.
const QImage& TCheckImageButton::currentPicture() const {
    return !Check && !PictureDisabled.isNull() ? PictureDisabled : Picture;
}

void TCheckImageButton::action() {
    Check = !Check;
    update();
}

// The base action flips Check first, so SetLoginPasswd runs when the new state is already in
// place.
void TLoginExchange::action() {
    TCheckImageButton::action();
    if (IuApplication* app = application())
        app->SetLoginPasswd();
}

} // namespace ui
