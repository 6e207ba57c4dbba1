// Benchmark harness (not a test): opens the main window offscreen, adds the files named
// on the command line as the open-file dialog would, and prints the milliseconds from the
// moment they are queued until the last row is in the list.
#include <QApplication>
#include <QElapsedTimer>
#include <QTableWidget>
#include <cstdio>
#include <string>
#include <vector>

#include "app/CAppDlg.h"
#include "platform/Messages.h"
#include "platform/Shell.h"

namespace {

class ChosenFiles : public platform::IShell {
public:
    explicit ChosenFiles(std::vector<std::string> files) : files(std::move(files)) {}
    std::vector<std::string> OpenFiles(const std::string&, const std::string&, const std::string&) override
    {
        return files;
    }
    bool ChooseFolder(const std::string&, std::string&) override { return false; }
    bool OpenFolder(const std::string&) override { return true; }

private:
    std::vector<std::string> files;
};

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    ChosenFiles shell(std::vector<std::string>(argv + 1, argv + argc));
    platform::StderrMessages messages;
    CAppDlg window(messages, shell);
    window.show();
    QElapsedTimer clock;
    QObject::connect(&window, &CAppDlg::loadingFinished, [&] {
        std::printf("%lld ms for %d rows\n", static_cast<long long>(clock.elapsed()), window.SourceListView()->rowCount());
        std::fflush(stdout);
        application.quit();
    });
    clock.start();
    window.AddFilesFromDialog();
    return application.exec();
}
