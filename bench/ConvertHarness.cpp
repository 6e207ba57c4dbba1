// Benchmark harness (not a test): converts the files named after the output folder
// through the progress window, offscreen, as the main window's Convert would, answering
// No to the closing question. Prints the seconds from the window's opening to its end.
// With CLIPFORGE_HARNESS_ON_SCREEN=1 the window and its boxes show on the display, for
// looking at them.
// Usage: convert_harness PRESET OUTPUT_FOLDER FILE...
#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/CConvertingProgressDialog.h"
#include "conversion/CEngineRunner.h"
#include "platform/Messages.h"
#include "platform/qt/QtMessages.h"
#include "platform/Shell.h"
#include "profiles/CMediaProfile.h"
#include "sources/MediaInfoBinding.h"

namespace {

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
    sources::CMediaInfoBinding probe(messages, sources::CMediaInfoBinding::DefaultLibraryPath(), nullptr, std::cerr);
    for (int i = 3; i < argc; ++i) {
        probe.ProbeSource(argv[i], [&](const std::string& path, const sources::ProbeFacts& facts) {
            sources.push_back(sources::SourceRecord(path, facts));
        });
    }
    probe.ReleaseMediaInfo();

    CEngineRunner runner;
    CConvertingProgressDialog window(nullptr, {sources, runner, profile, output}, messages, shell);
    QElapsedTimer clock;
    clock.start();
    window.exec();
    std::printf("%.3f\n", clock.elapsed() / 1000.0);
    return 0;
}
