/*
 * A form is loaded from a skin that names many kinds of control, and a recording target then shows
 * which of them the binding step hands over, and as what. The same form is given to an account
 * button group to see which buttons it disables. A second test works on a web page control alone
 * and follows its placeholder link through an opening that fetches nothing and through a change of
 * size.
 */
#include "ui/SkinBinding.h"

#include "skin/ComponentText.h"
#include "support/Wait.h"
#include "ui/AccountButtonGroup.h"
#include "ui/ActionButtons.h"
#include "ui/CheckImageButton.h"
#include "ui/Edits.h"
#include "ui/Labels.h"
#include "ui/Lists.h"
#include "ui/OtherControls.h"
#include "ui/URLButton.h"
#include "ui/WebBrowser.h"

#include <QApplication>
#include <QLabel>
#include <gtest/gtest.h>

using namespace ui;

namespace {

// The pointers start as null, so a control that the binding step passes over shows up as a null in
// the expectations.
struct Target : ISkinBindingTarget {
    void bindWebBrowser(TuWebBrowser* b) override { browser = b; }
    void bindPageAddress(LinkKind kind, const QString& url) override { pages.insert(kind, url); }
    void bindProgressBars(TuProgressBar* c, TuProgressBar* o) override {
        current = c;
        overall = o;
    }
    void bindTreeView(TuTreeView* t) override { tree = t; }
    void bindResolutionCombobox(TuResolutionCombobox* c) override { resolution = c; }
    void bindEdits(TuIDEdit* a, TuPWEdit* p) override {
        account = a;
        password = p;
    }
    void bindPhoneBtn(TuPhoneBtn* b) override { phone = b; }
    // Counted rather than stored, so that binding the one exchange control twice would fail the
    // test as well as not binding it.
    void bindLoginExchange(TLoginExchange*) override { ++exchanges; }

    TuWebBrowser* browser = nullptr;
    QMap<LinkKind, QString> pages;
    TuProgressBar* current = nullptr;
    TuProgressBar* overall = nullptr;
    TuTreeView* tree = nullptr;
    TuResolutionCombobox* resolution = nullptr;
    TuIDEdit* account = nullptr;
    TuPWEdit* password = nullptr;
    TuPhoneBtn* phone = nullptr;
    int exchanges = 0;
};

} // namespace

TEST(SkinBinding, TheControllerGetsItsControlsAndTheAccountGroupStartsDisabled) {
    const auto root = componentFromText(QStringLiteral(R"(object F: TMainForm
  object Start: TuStartBtton
  end
  object Register: TuRegisterButton
  end
  object QQ: TuQQBtton
  end
  object Settings: TuConfigButton
  end
  object Home: TuURLButton
    URL = 'https://home.example/'
    URLKind = ukHomePage
  end
  object Custom: TuURLButton
    URL = 'https://other.example/'
  end
  object Cur: TuCurProgressBar
  end
  object All: TuAllProgressBar
  end
  object Info: TuInfLable
    Caption = 'from the skin'
  end
  object Tree: TuTreeView
  end
  object Res: TuResolutionCombobox
  end
  object Id: TuIDEdit
  end
  object Pw: TuPWEdit
  end
  object Phone: TuPhoneBtn
    Caption = '获取验证码'
  end
  object Mode: TLoginExchange
  end
  object Page: TuWebBrowser
  end
end
)"),
                                        QString());
    ASSERT_TRUE(root.ok()) << root.error().toStdString();
    TMainForm form;
    form.LoadFromComponent(*root);
    Target target;
    bindSkin(form, target);
    // Made after the form is loaded, because it works on buttons that must already exist. It lives
    // to the end of the test, so the states below are read while the group is in force.
    const AccountButtonGroup buttons(form);

    for (const char* name : {"Start", "Register", "QQ"})
        EXPECT_FALSE(form.findChild<QWidget*>(QString::fromLatin1(name))->isEnabled()) << name;
    EXPECT_TRUE(form.findChild<QWidget*>(QStringLiteral("Settings"))->isEnabled());
    // The whole map is compared: `Custom` has an address but no URLKind, so it must not be
    // reported, and the home page stays the only entry.
    EXPECT_EQ(target.pages, (QMap<LinkKind, QString>{
                                {LinkKind::HomePage, QStringLiteral("https://home.example/")}}));
    EXPECT_EQ(target.current->objectName(), QStringLiteral("Cur"));
    EXPECT_EQ(target.overall->objectName(), QStringLiteral("All"));
    EXPECT_EQ(target.current->value(), 0);
    EXPECT_EQ(target.current->maximum(), 0);
    auto* label = form.findChild<TuInfLable*>(QStringLiteral("Info"));
    ASSERT_TRUE(label);
    // The skin gives this label the caption 'from the skin', yet it starts empty; text appears
    // only once showStatus supplies it together with a colour.
    EXPECT_TRUE(label->text().isEmpty());
    label->showStatus(QStringLiteral("服务器连接断开"), Qt::red);
    EXPECT_EQ(label->text(), QStringLiteral("服务器连接断开"));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_NE(target.tree, nullptr);
    // The resolution list is bound as one, not taken for a server list.
    EXPECT_EQ(target.resolution->objectName(), QStringLiteral("Res"));
    EXPECT_NE(target.account, nullptr);
    EXPECT_NE(target.password, nullptr);
    // The phone button's caption in the skin is what its hint returns.
    EXPECT_EQ(target.phone->hint(), QStringLiteral("获取验证码"));
    EXPECT_EQ(target.exchanges, 1);
    EXPECT_NE(target.browser, nullptr);
}

TEST(WebPage, ShowsTheSkinsAddressAsALinkUntilThePageShows) {
    TuWebBrowser page;
    page.resize(200, 100);
    page.setOpenUrl(QStringLiteral("about:blank"));
    EXPECT_EQ(page.address(), QStringLiteral("about:blank"));
    // The cast tells the two states apart: it succeeds only while the view is the label that
    // stands in for the page.
    auto* placeholder = qobject_cast<QLabel*>(page.view());
    ASSERT_NE(placeholder, nullptr); // the address, until the page is opened
    EXPECT_TRUE(placeholder->text().contains(QLatin1String("about:blank")));

    // No web address: nothing is fetched and the link stays.
    bool ended = false;
    // Connected before the page is opened, so the signal is caught even if it is emitted during
    // openSilently itself.
    QObject::connect(&page, &TuWebBrowser::loadFinished, &page, [&ended] { ended = true; });
    page.openSilently();
    ASSERT_TRUE(testsupport::waitUntil([&ended] { return ended; }));
    ASSERT_NE(qobject_cast<QLabel*>(page.view()), nullptr);
    EXPECT_EQ(page.view()->geometry(), page.rect());
    page.show();
    // The view must follow the page from 200x100 to 300x120, not just fit the size it had when it
    // was created.
    page.resize(300, 120);
    QApplication::processEvents();
    EXPECT_EQ(page.view()->geometry(), page.rect());
}
