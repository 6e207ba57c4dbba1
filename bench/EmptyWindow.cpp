// The emptiest Qt Widgets program: one empty window. The start-up benchmark starts it
// the same way as the program and compares the two.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Empty"));
    window.resize(716, 439);
    window.show();
    return application.exec();
}
