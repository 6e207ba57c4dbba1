// The emptiest Qt Widgets program: one empty window. The start-up benchmark starts it
// the same way as the program and compares the two. With --label the window shows one
// line of text, the least a window with words in it does: Qt then reads the font
// database and loads a font, which an empty window never needs.
#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <cstring>

int main(int argc, char** argv)
{
    const bool label = argc > 1 && std::strcmp(argv[1], "--label") == 0;
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Empty"));
    window.resize(716, 439);
    if (label)
        (new QLabel(QStringLiteral("Output Format:"), &window))->move(10, 10);
    window.show();
    return application.exec();
}
