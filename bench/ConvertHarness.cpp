// Benchmark harness (not a test): converts the files named after the output folder
// through the progress window, offscreen, as the main window's Convert would, answering
// No to the closing question. Prints the seconds from the window's opening to its end.
// With CLIPFORGE_HARNESS_ON_SCREEN=1 the window and its boxes show on the display, for
// looking at them. CLIPFORGE_HARNESS_JOBS=N converts N files at once (default 1);
// CLIPFORGE_HARNESS_BATCHES=K runs the batch K times in one process, each into a
// folder of its own under the output folder, and prints after each the seconds and the
// resident memory ("batch K: S s, RSS KB"), to see whether batches leave memory behind.
// Usage: convert_harness PRESET OUTPUT_FOLDER FILE...
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <sys/stat.h>
#include <iostream>
#include <string>
#include <vector>

#include "app/CConvertingProgressDialog.h"
#include "conversion/Session.h"
#include "platform/Messages.h"
#include "platform/qt/QtMessages.h"
#include "platform/Shell.h"
#include "profiles/CMediaProfile.h"
#include "sources/MediaInfoBinding.h"

namespace {

long ResidentKb()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    long kb = -1;
    char line[256];
    while (status && std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1)
            break;
    if (status)
        std::fclose(status);
    return kb;
}

class NoShell : public platform::IShell {
public:
    std::vector<std::string> OpenFiles(const std::string&, const std::string&, const std::string&) override { return {}; }
    bool ChooseFolder(const std::string&, std::string&) override { return false; }
    bool OpenFolder(const std::string&) override { return true; }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: convert_harness PRESET OUTPUT_FOLDER FILE...\n");
        return 2;
    }
    const bool onScreen = qEnvironmentVariableIntValue("CLIPFORGE_HARNESS_ON_SCREEN") == 1;
    if (!onScreen)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    platform::StderrMessages quiet;  // answers No to every question
    platform::QtMessages boxes(nullptr, "Brevonix Clipforge");
    platform::IMessages& messages = onScreen ? static_cast<platform::IMessages&>(boxes) : quiet;
    NoShell shell;
    CMediaProfile profile;
    profile.SetPreset(std::atoi(argv[1]));
    const std::string output = argv[2];

    std::vector<MediaFile> sources;
    sources::CMediaInfoBinding probe(sources::CMediaInfoBinding::DefaultLibraryPath(), nullptr, std::cerr);
    for (int i = 3; i < argc; ++i) {
        probe.ProbeSource(argv[i], [&](const std::string& path, const sources::ProbeFacts& facts) {
            sources.push_back(sources::SourceRecord(path, facts));
        });
    }
    probe.ReleaseMediaInfo();
    platform::ShowNotices(messages, probe.TakeNotices());

    const int jobs = std::max(1, qEnvironmentVariableIntValue("CLIPFORGE_HARNESS_JOBS"));
    const int batches = std::max(1, qEnvironmentVariableIntValue("CLIPFORGE_HARNESS_BATCHES"));
    // The main window's session: its runners live as long as the program, and its batch
    // is saved as it runs, since that is part of the window's cost.
    Session session;
    session.Choose(profile.Selected());
    for (const MediaFile& source : sources)
        session.AddSource(source);
    session.Folders().jobs = jobs;
    double seconds = 0;
    for (int batch = 1; batch <= batches; ++batch) {
        std::string folder = output;
        if (batches > 1) {
            folder += "/" + std::to_string(batch);
            ::mkdir(folder.c_str(), 0755);
        }
        session.Folders().outputFolder = folder;
        {
            CConvertingProgressDialog window(nullptr, session.NewBatch(), messages, shell);
            QElapsedTimer clock;
            clock.start();
            window.exec();
            seconds = clock.elapsed() / 1000.0;
        }
        // Whatever the window left for the event loop goes before memory is looked at.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        if (batches > 1)
            std::fprintf(stderr, "batch %d: %.3f s, %ld KB\n", batch, seconds, ResidentKb());
    }
    std::printf("%.3f\n", seconds);
    return 0;
}
