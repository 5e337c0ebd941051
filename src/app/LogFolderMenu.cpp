/*
 * Replaces a widget's own context menu handling with a one-entry menu, built anew for each request
 * and run modally at the clicked point.
 */
#include "app/LogFolderMenu.h"

#include <QDesktopServices>
#include <QMenu>
#include <QUrl>
#include <QWidget>

namespace app {

void offerLogFolder(QWidget* window, const QString& folder) {
    window->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(window, &QWidget::customContextMenuRequested, window,
                     [window, folder](const QPoint& at) {
                         QMenu menu(window);
                         const QAction* open = menu.addAction(QStringLiteral("打开日志文件夹"));
                         // exec() returns null when the menu is dismissed, which never equals the
                         // entry, so nothing opens then.
                         if (menu.exec(window->mapToGlobal(at)) == open)
                             QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
                     });
}

} // namespace app
