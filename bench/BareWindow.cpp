// The yardstick of the start-up benchmark: the least a Qt Widgets program
// does to show a window of the launcher's size.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare-window"));
    window.resize(867, 461);
    window.show();
    return QApplication::exec();
}
