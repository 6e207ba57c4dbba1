// Benchmark harness (not a test): opens the main window offscreen, adds the files named
// on the command line (AddFiles, as a start with file arguments does), and prints the time
// from the moment they are queued until the last row is in the list, as
// "MS ms for ROWS rows (SECONDS s)". CLIPFORGE_PROBE_WORKERS sets how many threads probe
// (default: one per processor core).
#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <string>
#include <vector>

#include "app/CAppDlg.h"
#include "platform/Messages.h"
#include "platform/Shell.h"

namespace {

class NoShell : public platform::IShell {
public:
    std::vector<std::string> OpenFiles(const std::string&, const std::string&, const std::string&) override
    {
        return {};
    }
    bool ChooseFolder(const std::string&, std::string&) override { return false; }
    bool OpenFolder(const std::string&) override { return true; }
};

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    const std::vector<std::string> files(argv + 1, argv + argc);
    NoShell shell;
    platform::StderrMessages messages;
    CAppDlg window(messages, shell);
    window.show();
    QElapsedTimer clock;
    QObject::connect(&window, &CAppDlg::loadingFinished, [&] {
        const qint64 elapsed = clock.elapsed();
        std::printf("%lld ms for %d rows (%.3f s)\n", static_cast<long long>(elapsed),
                    static_cast<int>(window.Sources().size()), elapsed / 1000.0);
        std::fflush(stdout);
        application.quit();
    });
    clock.start();
    window.AddFiles(files);
    return application.exec();
}
