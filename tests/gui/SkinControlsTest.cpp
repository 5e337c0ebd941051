/*
 * Short skin texts are parsed and loaded into real forms, whose controls are then found by object
 * name and clicked, pressed, focused or rendered. A fixture holds the current form, a temporary
 * folder for the pictures a skin names, and a recording application that turns each action of a
 * button into a line of text. Pictures must be written before the skin that refers to them is
 * loaded, and loading another skin replaces the form and with it the controls found earlier. The
 * font size test at the end needs none of this and calls the property code directly.
 */
#include "catalogue/ServerConfiguration.h"
#include "skin/ComponentText.h"
#include "ui/ActionButtons.h"
#include "ui/CheckImageButton.h"
#include "ui/ControlRegistry.h"
#include "ui/Edits.h"
#include "ui/ImageButton.h"
#include "ui/IuApplication.h"
#include "ui/Labels.h"
#include "ui/Lists.h"
#include "ui/MainForm.h"
#include "ui/SkinValues.h"
#include "ui/URLButton.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <limits>

using namespace ui;

namespace {

// The buffer writes straight into `bytes`, so the picture never touches the disk. `format` is a
// name that Qt's image writers know, such as "PNG".
QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage filled(int w, int h, QColor color) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// Each call is kept as its name, with an argument added after a space where there is one to check:
// kind 2 is recorded as "LoginQueryQQandWXUrl 2". Three of the actions also look at the watched
// button while they run.
struct RecordingApplication : IuApplication {
    void StartGame() override {
        calls.append(QStringLiteral("StartGame"));
        actOnWatched();
    }
    void CloseApp() override { calls.append(QStringLiteral("CloseApp")); }
    void ShowNewAccount() override { calls.append(QStringLiteral("ShowNewAccount")); }
    int ShowChangePassword() override {
        calls.append(QStringLiteral("ShowChangePassword"));
        return 0;
    }
    int ShowGetBackPassword() override {
        calls.append(QStringLiteral("ShowGetBackPassword"));
        return 0;
    }
    void OpenURL(const QString& url) override { calls.append(QStringLiteral("OpenURL ") + url); }
    void ShowSettings() override { calls.append(QStringLiteral("ShowSettings")); }
    void OpenDownload() override { calls.append(QStringLiteral("OpenDownload")); }
    void DropResolutionList() override { calls.append(QStringLiteral("DropResolutionList")); }
    void ShowPhoneRegister() override { calls.append(QStringLiteral("ShowPhoneRegister")); }
    void SetLoginPasswd() override { calls.append(QStringLiteral("SetLoginPasswd")); }
    void LoginQueryQQandWXUrl(int kind) override {
        calls.append(QStringLiteral("LoginQueryQQandWXUrl %1").arg(kind));
        actOnWatched();
    }
    void Start360() override {
        calls.append(QStringLiteral("Start360"));
        actOnWatched();
    }
    // Notes the watched button's state during the action and, when asked,
    // disables it as the account buttons' group does when the gate drops.
    void actOnWatched() {
        // Read before the button is disabled below, so it holds the state in which the button's
        // own click handling left it. It is false when nothing is watched.
        watchedWasEnabled = watched && watched->isEnabled();
        if (watched && disableWatched)
            watched->setEnabled(false);
    }
    QStringList calls;
    // Borrowed from the current form. Loading another skin destroys the button, so this is set
    // again before each click whose action looks at it.
    QWidget* watched = nullptr;
    // Starts as true, so a false value can only come from an action that really ran.
    bool watchedWasEnabled = true;
    bool disableWatched = false;
};

class SkinControlsTest : public ::testing::Test {
protected:
    // The controls reach the application through this shared pointer. TearDown clears it before
    // the fixture's members are destroyed, so it does not outlive m_app.
    void SetUp() override { setApplication(&m_app); }
    void TearDown() override { setApplication(nullptr); }

    // Parses the text, with m_dir as the folder for the pictures it names, and puts the result
    // into a new form. The previous form is destroyed, along with any control pointers taken from
    // it. A parse error is recorded as a failure but still returns an empty form, never null;
    // lookups by name then find nothing.
    TMainForm* load(const QString& text) {
        const auto root = componentFromText(text, m_dir.path());
        EXPECT_TRUE(root.ok()) << root.error().toStdString();
        m_form = std::make_unique<TMainForm>();
        if (root.ok())
            m_form->LoadFromComponent(*root);
        return m_form.get();
    }
    // Returns null when no control has that name or when the one that has it is not a T. Base
    // classes match too, so a TuStartBtton can be fetched as a TuImageButton. Needs a form from
    // load() first.
    template <typename T> T* control(const char* name) {
        return m_form->findChild<T*>(QString::fromLatin1(name));
    }
    // The file is closed, and its contents written out, when the helper returns, so a load() that
    // follows can read it.
    void writeImage(const QString& name, const QByteArray& bytes) {
        QFile file(m_dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Members are destroyed in reverse order: the form goes first, while the picture folder and
    // the recorder still exist.
    RecordingApplication m_app;
    QTemporaryDir m_dir;
    std::unique_ptr<TMainForm> m_form;
};

} // namespace

TEST_F(SkinControlsTest, SkinsBuildTheirControlsAndSkipWhatIsUnknown) {
    TMainForm* form = load(QStringLiteral(R"(object MainForm: TMainForm
  ClientWidth = 400
  ClientHeight = 300
  Caption = '测试'
  NoSuchProperty = 5
  object Title: TuLable
    Left = 10
    Top = 20
    Width = 200
    Height = 30
    Caption = '欢迎'
    Font.Color = clRed
    Font.Style = [fsBold]
    Unknown.Thing = 'x'
  end
  object Panel1: TPanel
    object Inner: TuLable
    end
  end
  object Hidden: TuImage
    Visible = False
  end
end
)"));
    EXPECT_EQ(form->size(), QSize(400, 300));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("测试"));
    auto* title = control<TuLable>("Title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->geometry(), QRect(10, 20, 200, 30));
    EXPECT_EQ(title->text(), QStringLiteral("欢迎"));
    EXPECT_EQ(title->fontColor(), QColor(Qt::red));
    EXPECT_TRUE(title->font().bold());
    EXPECT_EQ(control<TuLable>("Inner"), nullptr); // unknown class skipped with its children
    EXPECT_FALSE(control<TuImage>("Hidden")->skinVisible());
    // Title and Hidden. An invisible control is still built and counted, while Panel1 and the
    // label inside it are not. The unknown properties NoSuchProperty and Unknown.Thing are passed
    // over without failing the load.
    EXPECT_EQ(form->controls().size(), 2);
}

TEST_F(SkinControlsTest, ButtonsCallTheApplicationAndRequestButtonsDisableMeanwhile) {
    // Each row pairs a skin class with the exact record one click must leave. The full list is
    // compared, so a second or an extra call fails just as a missing one does.
    const struct {
        const char* cls;
        const char* call;
    } rows[] = {
        {"TuStartBtton", "StartGame"},
        {"TuCloseButton", "CloseApp"},
        {"TuConfigButton", "ShowSettings"},
        {"TuRegisterButton", "ShowNewAccount"},
        {"TuChangePassButton", "ShowChangePassword"},
        {"TuGetBackPassButton", "ShowGetBackPassword"},
        {"TuRepairButton", "OpenDownload"},
        {"TuPhoneRepairButton", "ShowPhoneRegister"},
        {"TuResolutionButton", "DropResolutionList"},
        {"Tu360Btton", "Start360"},
        {"TuQQBtton", "LoginQueryQQandWXUrl 2"},
        {"TuWeiXinBtton", "LoginQueryQQandWXUrl 1"},
        {"TLoginExchange", "SetLoginPasswd"},
    };
    for (const auto& row : rows) {
        load(QStringLiteral("object F: TMainForm\n  object B: %1\n    Width = 50\n    Height = "
                            "20\n  end\nend\n")
                 .arg(QLatin1String(row.cls)));
        auto* button = control<TuImageButton>("B");
        ASSERT_NE(button, nullptr) << row.cls;
        // The recorder lives through all the rows, so the previous row's call has to go before
        // this click.
        m_app.calls.clear();
        m_app.watched = button;
        button->click();
        EXPECT_EQ(m_app.calls, QStringList{QString::fromLatin1(row.call)}) << row.cls;
        EXPECT_TRUE(button->isEnabled()) << row.cls;
    }
    // The account buttons' state is the gate's and the requests' to decide:
    // a start that loses the gate (which disables them) leaves them disabled.
    for (const char* cls : {"TuStartBtton", "TuQQBtton", "TuWeiXinBtton"}) {
        load(QStringLiteral("object F: TMainForm\n  object B: %1\n  end\nend\n")
                 .arg(QLatin1String(cls)));
        m_app.watched = control<TuImageButton>("B");
        // The action itself now disables the button while the click is still being handled. If the
        // click handling switched its button back on afterwards, as it does for Tu360Btton below,
        // the state set by the action would be lost. The flag is on only around the click, so
        // later clicks are not affected.
        m_app.disableWatched = true;
        control<TuImageButton>("B")->click();
        m_app.disableWatched = false;
        EXPECT_FALSE(control<TuImageButton>("B")->isEnabled()) << cls;
    }
    // A button outside that group is held disabled while its action runs.
    load(QStringLiteral("object F: TMainForm\n  object B: Tu360Btton\n  end\nend\n"));
    m_app.watched = control<TuImageButton>("B");
    control<TuImageButton>("B")->click();
    EXPECT_FALSE(m_app.watchedWasEnabled);
    EXPECT_TRUE(control<TuImageButton>("B")->isEnabled());

    // A link button opens its own address whatever its kind.
    load(QStringLiteral(
        "object F: TMainForm\n  object L: TuURLButton\n    URL = 'https://pay.example/'\n"
        "    URLKind = ukPayPage\n  end\nend\n"));
    m_app.calls.clear();
    control<TuURLButton>("L")->click();
    EXPECT_EQ(m_app.calls, QStringList{QStringLiteral("OpenURL https://pay.example/")});
    EXPECT_EQ(control<TuURLButton>("L")->URLKind, LinkKind::PayPage);
}

TEST_F(SkinControlsTest, PicturesOfEveryFormatLoad) {
    const QImage red = filled(4, 3, Qt::red);
    // Given as bytes because Qt reads GIF but has no writer for it; the other formats are made by
    // `encoded`.
    const QByteArray gif = QByteArray::fromHex(
        "47494638396101000100800000000000ffffff21f90401000000002c00000000010001000002024401003b");
    const QByteArray bmp = encoded(red, "BMP");
    QByteArray lengthThenBmp(4, '\0');
    // Puts the picture's size in front of it as four bytes, lowest first: a length of 258 would be
    // stored as 02 01 00 00. It is taken from `bmp` before the two are joined, so the prefix does
    // not count itself.
    qToLittleEndian<qint32>(static_cast<qint32>(bmp.size()), lengthThenBmp.data());
    lengthThenBmp += bmp;
    // In the last case a class name precedes the picture, with its own length in the first byte:
    // "TPngImage" has nine characters, hence \x09. Comparing sizes also catches a failed decoding,
    // since a null image has size 0x0.
    const struct {
        const char* name;
        QByteArray bytes;
        QSize size;
    } cases[] = {
        {"png", encoded(red, "PNG"), {4, 3}},
        {"jpeg", encoded(red, "JPEG"), {4, 3}},
        {"bmp", bmp, {4, 3}},
        {"gif", gif, {1, 1}},
        {"length before bmp", lengthThenBmp, {4, 3}},
        {"class name before png",
         QByteArray(QByteArray("\x09TPngImage") + encoded(red, "PNG")),
         {4, 3}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pictureImage(c.bytes).size(), c.size) << c.name;
    EXPECT_TRUE(pictureImage("not a picture").isNull());
}

TEST_F(SkinControlsTest, HelpTextsComeAndGoWithTheFocus) {
    load(QStringLiteral(
        "object F: TMainForm\n  object Account: TuIDEdit\n    HelpText = '请输入账号'\n  end\n"
        "  object Password: TuPWEdit\n  end\nend\n"));
    auto* account = control<TuIDEdit>("Account");
    auto* password = control<TuPWEdit>("Password");
    EXPECT_EQ(account->HelpTextDef,
              QStringLiteral("请输入账号")); // the skin's, not the class default
    // The skin gives this box no HelpText, so the class default shows.
    EXPECT_EQ(password->HelpText(), QStringLiteral("请输入密码"));
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);

    // Focus events are sent by hand because the form is never shown and so gets no real focus.
    // HelpText() is the text on display: it empties on the way in and, as nothing was typed, comes
    // back on the way out, while HelpTextDef keeps the skin's wording.
    QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
    QApplication::sendEvent(account, &in);
    EXPECT_TRUE(account->HelpText().isEmpty());
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QApplication::sendEvent(account, &out);
    EXPECT_EQ(account->HelpText(), QStringLiteral("请输入账号"));

    // Enter types nothing.
    account->setText(QStringLiteral("abc"));
    // The event carries "\r" as its text, as a real Return key does, so a box that inserted
    // whatever text a key brings would change here.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(account, &enter);
    EXPECT_EQ(account->text(), QStringLiteral("abc"));
}

TEST_F(SkinControlsTest, PasswordBoxesShowTheSkinsCharacter) {
    load(QStringLiteral(R"(object F: TMainForm
  object Default: TuPWEdit
  end
  object Hash: TuPWEdit
    PassWordChar = '#'
  end
  object Plain: TuPWEdit
    PassWordChar = #0
  end
  object Notes: TuEdit
    PasswordChar = '$'
  end
end
)"));
    // Without a property the password box masks with '*', and #0 turns masking off so that the
    // typed text shows. The skin property is spelt PassWordChar for TuPWEdit but PasswordChar for
    // TuEdit. Three typed letters must give three mask characters.
    const struct {
        const char* name;
        const char* shown;
    } cases[] = {{"Default", "***"}, {"Hash", "###"}, {"Plain", "abc"}, {"Notes", "$$$"}};
    for (const auto& c : cases) {
        auto* edit = control<TuEdit>(c.name);
        ASSERT_NE(edit, nullptr) << c.name;
        edit->setText(QStringLiteral("abc"));
        EXPECT_EQ(edit->displayText(), QString::fromLatin1(c.shown)) << c.name;
    }
}

TEST_F(SkinControlsTest, PicturesAreDrawnSmoothlyOnDenseScreens) {
    // Black and white columns: drawn twice as large, a smooth transform mixes
    // them into greys; a blocky one keeps only black and white.
    QImage stripes(16, 16, QImage::Format_ARGB32);
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 16; ++y)
            stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    writeImage(QStringLiteral("stripes.png"), encoded(stripes, "PNG"));
    // The columns, then the columns inverted, as a looping animation.
    writeImage(QStringLiteral("stripes.gif"),
               QByteArray::fromHex(
                   "47494638396110001000f00100000000ffffff21f904006400000021ff0b4e4554534341504532"
                   "2e3003010000002c0000000010001000000214448ca7c9eb0d9f8c74da8aafce7cfb0e7e625800"
                   "0021f904006400000021ff0b496d6167654d616769636b0e67616d6d613d302e34353435343500"
                   "2c00000000100010000002140c8ca7c9eb0d9f8c74da8aafce7cfb0e7e625800003b"));
    // Counts the mixed pixels along one row of a 16-pixel-wide picture whose left edge is given in
    // form coordinates. At ratio 2 these double: left 0 covers columns 0 to 31 and left 40 covers
    // 80 to 111. Row 16 is the middle of the 32 rows the picture fills. Greys from 21 to 234
    // count, which leaves room for slightly impure black and white.
    const auto greys = [](const QImage& picture, int left) {
        int count = 0;
        for (int x = left * 2; x < (left + 16) * 2; ++x) {
            const int grey = qGray(picture.pixel(x, 16));
            count += grey > 20 && grey < 235;
        }
        return count;
    };
    for (const char* file : {"stripes.png", "stripes.gif"}) {
        SCOPED_TRACE(file);
        TMainForm* form = load(QStringLiteral(R"(object F: TMainForm
  ClientWidth = 80
  ClientHeight = 40
  Color = clBlue
  TransparentColorValue = clBlue
  object Image: TuImage
    Width = 16
    Height = 16
    Picture.Data = {picture '%1'}
  end
  object Button: TuImageButton
    Left = 40
    Width = 16
    Height = 16
    Picture = {picture 'stripes.png'}
  end
end
)")
                                   .arg(QString::fromLatin1(file)));
        // As the window system has each control paint on a screen of ratio 2.
        QImage screen(160, 80, QImage::Format_ARGB32_Premultiplied);
        // The image is 160x80 real pixels, which is the 80x40 form at ratio 2. With the ratio set,
        // the painter takes form coordinates, so each control can be rendered at its own pos().
        screen.setDevicePixelRatio(2);
        screen.fill(Qt::blue);
        for (QWidget* control : {static_cast<QWidget*>(control<TuImage>("Image")),
                                 static_cast<QWidget*>(control<TuImageButton>("Button"))}) {
            QPainter painter(&screen);
            control->render(&painter, control->pos());
        }
        EXPECT_GT(greys(screen, 0), 8);
        EXPECT_GT(greys(screen, 40), 8);
        // Where a compositor blends, the image is drawn by the backdrop instead.
        form->TransparentColor = true;
        form->moveAlphaImagesToBackdrop();
        // The argument is the pixel ratio, so the backdrop comes back in real pixels and the same
        // doubled columns apply. Only the left picture is looked at here.
        EXPECT_GT(greys(form->backdropImage(2), 0), 8);
    }
}

TEST_F(SkinControlsTest, TheSelectedServerReadsTheSameInAnInactiveWindow) {
    // As Windows' theme has it: the bar takes the window's colour while the
    // window is inactive.
    struct PaletteScope {
        // The palette belongs to the whole application, so it is put back by a destructor, which
        // also runs when a failed assertion leaves the test early.
        QPalette original = QApplication::palette();
        ~PaletteScope() { QApplication::setPalette(original); }
    } scope;
    QPalette windows = scope.original;
    windows.setColor(QPalette::Inactive, QPalette::Highlight, QColor(240, 240, 240));
    QApplication::setPalette(windows);
    load(QStringLiteral("object F: TMainForm\n  object Tree: TuTreeView\n    Width = 120\n"
                        "    Height = 60\n    Color = $00281A10\n  end\nend\n"));
    auto* tree = control<TuTreeView>("Tree");
    catalogue::ServerConfiguration info;
    catalogue::ServerEntry* server = info.ServerList().Add();
    server->Active = true;
    catalogue::ITreeNode* node =
        tree->addTopLevel(QStringLiteral("电信"))->addChild(QStringLiteral("一区"), server);
    tree->expandAll();
    tree->select(node);
    // The application's palette now has a light grey highlight for inactive windows; the tree must
    // override it in both groups.
    for (const auto group : {QPalette::Active, QPalette::Inactive})
        EXPECT_EQ(tree->palette().color(group, QPalette::Highlight), TuTreeView::kSelectionBar);
    // Offscreen, the window is never active: this is the inactive bar.
    const QImage shot = tree->viewport()->grab().toImage();
    // The sample lies two pixels in from the row's right edge at half its height, away from the
    // label's text, so it reads the bar and not a letter.
    const QRect row = tree->visualItemRect(tree->topLevelItem(0)->child(0));
    EXPECT_EQ(QColor(shot.pixel(row.right() - 2, row.center().y())), TuTreeView::kSelectionBar);
}

TEST_F(SkinControlsTest, EveryControlClassKnowsItsOwnName) {
    QWidget parent;
    for (const char* name : {"TuImageButton",
                             "TuStartBtton",
                             "TuCloseButton",
                             "TuMinimizeButton",
                             "TuConfigButton",
                             "TuRegisterButton",
                             "TuChangePassButton",
                             "TuGetBackPassButton",
                             "TuRepairButton",
                             "TuPhoneRepairButton",
                             "TuResolutionButton",
                             "Tu360Btton",
                             "TuQQBtton",
                             "TuWeiXinBtton",
                             "TuURLButton",
                             "TCheckImageButton",
                             "TLoginExchange",
                             "TuEdit",
                             "TuIDEdit",
                             "TuPWEdit",
                             "TuLable",
                             "TuInfLable",
                             "TuImage",
                             "TuTreeView",
                             "TuServerCombobox",
                             "TuResolutionCombobox",
                             "TuCurProgressBar",
                             "TuAllProgressBar",
                             "TuPhoneBtn",
                             "TuWebBrowser"}) {
        SkinControl* control = createControl(name, &parent);
        ASSERT_NE(control, nullptr) << name;
        // className() includes the namespace, as in "ui::TuLable". A class without its own
        // Q_OBJECT would report its base class here, so this also proves that each class declares
        // one.
        EXPECT_EQ(QByteArray(control->widget()->metaObject()->className()),
                  QByteArray("ui::") + name);
    }
}

TEST_F(SkinControlsTest, ServerTreeColoursGroupsAndServers) {
    load(QStringLiteral("object F: TMainForm\n  object Tree: TuTreeView\n  end\nend\n"));
    auto* tree = control<TuTreeView>("Tree");
    catalogue::ServerConfiguration info;
    // Left as Add() made it and expected in green below, so a new entry counts as available until
    // its Active is set to false.
    catalogue::ServerEntry* up = info.ServerList().Add();
    catalogue::ServerEntry* down = info.ServerList().Add();
    down->Active = false;
    catalogue::ITreeNode* group = tree->addTopLevel(QStringLiteral("一区"));
    catalogue::ITreeNode* upNode = group->addChild(QStringLiteral("up"), up);
    group->addChild(QStringLiteral("down"), down);
    // The group counts as a node too: one group and two servers.
    EXPECT_EQ(tree->nodeCount(), 3);
    EXPECT_EQ(TuTreeView::itemColor(tree->topLevelItem(0)), QColor(Qt::yellow));
    EXPECT_EQ(TuTreeView::itemColor(tree->topLevelItem(0)->child(0)), QColor(Qt::green));
    EXPECT_EQ(TuTreeView::itemColor(tree->topLevelItem(0)->child(1)), QColor(Qt::red));
    tree->select(upNode);
    EXPECT_EQ(tree->nodeOf(tree->currentItem())->data(), up);

    // Freed servers: the bound node goes with its server, the other one
    // no longer names a server and is painted as unavailable.
    up->setNode(upNode);
    // Both servers are freed, but only `up` was bound to its node. That node goes, the count falls
    // from 3 to 2, and the node of `down` moves up from index 1 to index 0. From here on `up`,
    // `down` and `upNode` must not be used.
    info.Clear();
    EXPECT_EQ(tree->nodeCount(), 2);
    EXPECT_EQ(tree->nodeOf(tree->topLevelItem(0)->child(0))->data(), nullptr);
    EXPECT_EQ(TuTreeView::itemColor(tree->topLevelItem(0)->child(0)), QColor(Qt::red));
    tree->grab(); // paints without touching the freed servers
    tree->clear();
    EXPECT_EQ(tree->nodeCount(), 0);
}

TEST_F(SkinControlsTest, ServerTreeHitTestImagesAndSelectionLock) {
    load(QStringLiteral("object F: TMainForm\n  object Tree: TuTreeView\n    Width = 200\n    "
                        "Height = 200\n  end\nend\n"));
    auto* tree = control<TuTreeView>("Tree");
    // Two images make 0 and 1 the valid indexes, so the 2 used below is the first one out of
    // range.
    tree->setImages({QIcon(QPixmap::fromImage(filled(16, 16, Qt::blue))),
                     QIcon(QPixmap::fromImage(filled(16, 16, Qt::green)))});
    EXPECT_EQ(tree->imageCount(), 2);
    catalogue::ITreeNode* group = tree->addTopLevel(QStringLiteral("一区"));
    catalogue::ITreeNode* first = group->addChild(QStringLiteral("first"), nullptr);
    catalogue::ITreeNode* second = group->addChild(QStringLiteral("second"), nullptr);
    first->setImageIndex(1);
    second->setImageIndex(2); // outside the image list: no image
    EXPECT_FALSE(tree->topLevelItem(0)->child(0)->icon(0).isNull());
    EXPECT_TRUE(tree->topLevelItem(0)->child(1)->icon(0).isNull());
    // The group has to be open before positions are taken: the rectangle of an item hidden in a
    // closed group is empty, and the presses would miss.
    tree->expandAll();
    tree->select(first);

    // A press is reported with its position, which the hit test turns into
    // the node under the mouse; empty space has none.
    QList<QPoint> presses;
    QObject::connect(tree, &TuTreeView::mousePressed, tree,
                     [&](const QPoint& at) { presses.append(at); });
    QList<catalogue::ITreeNode*> keyed;
    QObject::connect(tree, &TuTreeView::chosenByKeyboard, tree,
                     [&](catalogue::ITreeNode* node) { keyed.append(node); });
    const QPoint onFirst = tree->visualItemRect(tree->topLevelItem(0)->child(0)).center();
    const QPoint onSecond = tree->visualItemRect(tree->topLevelItem(0)->child(1)).center();
    // Item views take mouse events on their viewport, and `at` is in viewport coordinates, just as
    // visualItemRect and nodeAt have them. Keys go to the tree itself instead.
    const auto press = [&](const QPoint& at) {
        QMouseEvent event(QEvent::MouseButtonPress, at, tree->viewport()->mapToGlobal(at),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &event);
    };
    const auto keyDown = [&] {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(tree, &down);
    };
    EXPECT_EQ(tree->nodeAt(onSecond), second);
    // Near the bottom of a tree 200 pixels high, well below its three rows.
    EXPECT_EQ(tree->nodeAt(QPoint(5, 190)), nullptr);

    // Locked: the highlight stays, and a press elsewhere reaches nobody, so
    // nothing connects to a server the tree does not highlight; a press on the
    // highlighted server still counts. The catalogue may still select.
    bool locked = true;
    // The lock is a question the tree asks when input arrives, not a stored state. It captures
    // `locked` by reference, so setting that variable to false further down unlocks the tree
    // without installing anything new.
    tree->setSelectionLock([&] { return locked; });
    press(onSecond);
    EXPECT_TRUE(presses.isEmpty());
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0)->child(0));
    press(onFirst);
    // An assertion rather than an expectation, because the next line reads the first element.
    ASSERT_EQ(presses.size(), 1);
    EXPECT_EQ(tree->nodeAt(presses[0]), first);
    keyDown();
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0)->child(0));
    EXPECT_TRUE(keyed.isEmpty());
    tree->select(group);
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));

    // Unlocked: the press selects and is reported; the keyboard's choice is too.
    locked = false;
    presses.clear();
    press(onSecond);
    ASSERT_EQ(presses.size(), 1);
    EXPECT_EQ(tree->nodeAt(presses[0]), second);
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0)->child(1));
    // Puts the highlight back on the first server so that the Down key has a next one to reach.
    // The list compared below holds only `second`, so a selection made by code must not be
    // reported as a choice by keyboard.
    tree->select(first);
    keyDown();
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0)->child(1));
    EXPECT_EQ(keyed, QList<catalogue::ITreeNode*>{second});
}

TEST_F(SkinControlsTest, RenderingPutsAlphaImagesBehindTheWindow) {
    QImage round(100, 60, QImage::Format_ARGB32);
    // A new QImage has undefined contents; without this the corners outside the rounded shape
    // could hold anything.
    round.fill(Qt::transparent);
    {
        // The painter has its own block because it must have finished with the image before the
        // image is encoded.
        QPainter p(&round);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(30, 60, 120));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(round.rect(), 20, 20);
    }
    writeImage(QStringLiteral("bg.png"), encoded(round, "PNG"));
    writeImage(QStringLiteral("button.png"), encoded(filled(20, 10, QColor(200, 30, 30)), "PNG"));
    TMainForm* form = load(QStringLiteral(R"(object F: TMainForm
  ClientWidth = 100
  ClientHeight = 60
  object Background: TuImage
    Width = 100
    Height = 60
    Picture.Data = {picture 'bg.png'}
  end
  object Start: TuStartBtton
    Left = 40
    Top = 25
    Width = 20
    Height = 10
    Picture = {picture 'button.png'}
  end
end
)"));
    form->moveAlphaImagesToBackdrop();
    // The tag marks an image that the backdrop now draws. The composed picture must still show it,
    // with the button over it.
    EXPECT_EQ(control<TuImage>("Background")->tag(), kBackdropTag);
    const QImage picture = form->composed();
    ASSERT_EQ(picture.size(), QSize(100, 60));
    EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);    // the rounded corner lets the desktop through
    EXPECT_EQ(qAlpha(picture.pixel(50, 5)), 255); // the body is opaque
    // The button covers columns 40 to 59 and rows 25 to 34, so (50, 30) falls inside it, while
    // (50, 5) above lies on the background alone.
    EXPECT_EQ(QColor(picture.pixel(50, 30)), QColor(200, 30, 30)); // the button on top
}

TEST_F(SkinControlsTest, AnimatedGifsAnimate) {
    // Two one-pixel frames, looping.
    const QByteArray frame0 = QByteArray::fromHex("21f904040a0000002c0000000001000100000202440100");
    const QByteArray frame1 = QByteArray::fromHex("21f904040a0000002c00000000010001000002024c0100");
    // fromHex skips characters that are not hex digits, so the space in the first string does not
    // shift the bytes after it.
    const QByteArray gif = QByteArray::fromHex("474946383961010001008000000000 00ffffff") +
                           QByteArray::fromHex("21ff0b4e45545343415045322e300301000000") + frame0 +
                           frame1 + "\x3b";
    writeImage(QStringLiteral("anim.gif"), gif);
    load(QStringLiteral("object F: TMainForm\n  object Logo: TuImage\n    Picture.Data = {picture "
                        "'anim.gif'}\n  end\nend\n"));
    auto* logo = control<TuImage>("Logo");
    ASSERT_NE(logo->movie(), nullptr);
    EXPECT_EQ(logo->movie()->frameCount(), 2);
    // The animation must be running as soon as the skin is loaded, although the form has not been
    // shown.
    EXPECT_EQ(logo->movie()->state(), QMovie::Running);
    EXPECT_FALSE(logo->picture().isNull());
}

TEST(SkinFontValues, FontSizesStayWithinWhatAWindowCanShow) {
    // A case sets either a pixel or a point size, and -1 marks the one that does not apply, which
    // is also what QFont returns for it. Heights count by magnitude, so -12 gives 12 pixels, and
    // both units stop at 512. The smallest qint64 has no positive counterpart, so simply negating
    // it would overflow; 5000000000 is too large for a 32-bit int.
    const struct {
        const char* name;
        qint64 value;
        int pixelSize;
        int pointSize;
    } cases[] = {
        {"Font.Height", -12, 12, -1},
        {"Font.Height", 14, 14, -1},
        {"Font.Height", std::numeric_limits<qint64>::min(), 512, -1},
        {"Font.Height", std::numeric_limits<qint64>::max(), 512, -1},
        {"Font.Height", -100000, 512, -1},
        {"Font.Size", 9, -1, 9},
        {"Font.Size", 5000000000, -1, 512},
    };
    for (const auto& c : cases) {
        // A new font for each case, so that a size left by the one before cannot make this one
        // pass.
        QFont font;
        QColor color;
        StreamValue value;
        value.type = ValueType::Int64;
        value.integer = c.value;
        ASSERT_TRUE(applyFontProperty(font, color, c.name, value));
        if (c.pixelSize != -1)
            EXPECT_EQ(font.pixelSize(), c.pixelSize) << c.name << " " << c.value;
        else
            EXPECT_EQ(font.pointSize(), c.pointSize) << c.name << " " << c.value;
    }
}
