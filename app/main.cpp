#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

#include "base/AppNames.h"

// The main window arrives with its own change; until then the program opens an empty
// window under its title so that set-up and start can be checked end to end.
int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QDialog window;
    window.setWindowTitle(QString::fromUtf8(app::kMainWindowTitle));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("The main window is not built yet; use clipforge-cli.")));
    window.resize(480, 160);
    window.show();
    return application.exec();
}
