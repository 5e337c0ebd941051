/*
 * A window is built from a short skin text and right-clicked, once on itself and once on a label
 * inside it, to check that the menu offers one entry and that choosing it opens the log folder.
 * For the length of the test a local object stands in as the handler of file URLs, so the address
 * lands in a list instead of a file manager. The menu is answered by a timer that was queued
 * before the click.
 */
#include "app/LogFolderMenu.h"

#include "skin/ComponentText.h"
#include "support/Checked.h"
#include "ui/MainForm.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Takes the addresses the desktop would open.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl& url) { urls.append(url); }
};

// Right-clicks `target` and, once the menu shows, notes its entries and
// chooses the first.
QStringList rightClickAndChooseFirst(QWidget* target) {
    QStringList entries;
    // The menu's own event loop runs this timer while the sendEvent below has yet to return, which
    // is why the entries are already filled in when the function returns them.
    QTimer::singleShot(0, target, [&entries] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (const QAction* action : menu->actions())
            entries << action->text();
        // Return triggers the active action, so one has to be made active first.
        menu->setActiveAction(menu->actions().constFirst());
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(menu, &enter);
    });
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(2, 2),
                            target->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(target, &click);
    return entries;
}

} // namespace

TEST(LogFolderMenu, RightClickingTheWindowOrAControlOpensTheRunLogFolder) {
    OpenedUrls opened;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
    QTemporaryDir logs;

    ui::TMainForm window;
    window.LoadFromComponent(testsupport::checked(ui::componentFromText(
        QStringLiteral("object F: TMainForm\n  ClientWidth = 300\n  ClientHeight = 200\n"
                       "  object Status: TuInfLable\n    Left = 10\n    Top = 150\n"
                       "    Width = 200\n    Height = 20\n  end\nend\n"),
        QString())));
    app::offerLogFolder(&window, logs.path());
    window.show();

    QWidget* status = window.findChild<QWidget*>(QStringLiteral("Status"));
    ASSERT_NE(status, nullptr);
    for (QWidget* target : {static_cast<QWidget*>(&window), status}) {
        opened.urls.clear();
        EXPECT_EQ(rightClickAndChooseFirst(target), QStringList{QStringLiteral("打开日志文件夹")})
            << target->objectName().toStdString();
        EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile(logs.path())})
            << target->objectName().toStdString();
    }
    // The handler is registered for the whole process and refers to the local `opened`.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

#include "LogFolderMenuTest.moc"
