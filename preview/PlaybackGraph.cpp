/*
 * Finds the shared library that holds the playback graph, loads it on demand and asks it for new
 * graphs. CreatePlaybackGraph walks the paths from GraphModuleCandidates until one loads and
 * yields its creator function, which stays in `create`. Later calls skip the search and go
 * straight to that function. `create` has no lock, so these calls belong on one thread.
 */
#include "preview/PlaybackGraph.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <cstdlib>

PlaybackGraph::PlaybackGraph(QObject* parent) : QObject(parent) {}
PlaybackGraph::~PlaybackGraph() = default;

namespace preview {
namespace {

using CreateFn = PlaybackGraph* (*)();

std::string Joined(const std::string& folder, const std::string& name)
{
    // "/opt/app" and "/opt/app/" both lead to "/opt/app/<name>"; an empty folder gives the bare
    // name.
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

std::vector<std::string> GraphModuleCandidates(const std::string& programFolder)
{
    if (const char* chosen = std::getenv(kGraphModuleVariable))
        return {chosen};
    std::vector<std::string> candidates = {Joined(programFolder, kGraphModuleName)};
#ifdef CLIPFORGE_PREVIEW_MODULE_FOLDER
    candidates.push_back(
        QFileInfo(QString::fromStdString(Joined(programFolder, CLIPFORGE_PREVIEW_MODULE_FOLDER "/")))
            .absoluteFilePath()
            .toStdString() + kGraphModuleName);
#endif
#ifdef CLIPFORGE_BUILD_PREVIEW_MODULE
    candidates.push_back(CLIPFORGE_BUILD_PREVIEW_MODULE);
#endif
    return candidates;
}

namespace {
// Loaded once and kept: graphs made from it live on after this call.
CreateFn create = nullptr;
}  // namespace

bool GraphModuleLoaded()
{
    return create != nullptr;
}

std::unique_ptr<PlaybackGraph> CreatePlaybackGraph(std::string& problem)
{
    // A module that failed is looked for again on the next Play: it may have been
    // installed meanwhile.
    std::string loadProblem;
    if (create == nullptr) {
        const auto candidates =
            GraphModuleCandidates(QCoreApplication::applicationDirPath().toLocal8Bit().toStdString());
        std::string missing;
        for (const std::string& path : candidates) {
            if (!QFileInfo::exists(QString::fromLocal8Bit(path.c_str()))) {
                missing += (missing.empty() ? "" : ", ") + path;
                // A missing candidate must not hide a more telling problem: when an earlier one
                // was there but failed to load, that message stays. The test compares with the
                // start of the text set below, so the two must change together.
                if (loadProblem.empty() || loadProblem.rfind("the preview module is missing", 0) == 0)
                    loadProblem = "the preview module is missing: " + missing;
                continue;
            }
            // Leaving the scope does not unload the library: QLibrary's destructor keeps it in
            // memory, so `create` stays valid.
            QLibrary module(QString::fromLocal8Bit(path.c_str()));
            if (!module.load()) {
                loadProblem = "the preview module cannot be loaded: " + module.errorString().toStdString();
                continue;
            }
            // resolve gives an untyped pointer, so CreateFn must match the module's extern "C"
            // function by hand.
            create = reinterpret_cast<CreateFn>(module.resolve("clipforge_create_playback_graph"));
            if (create != nullptr)
                break;
            loadProblem = "the preview module " + path + " holds no player";
            module.unload();
        }
        if (create != nullptr)
            loadProblem.clear();
    }
    problem = loadProblem;
    if (create == nullptr)
        return nullptr;
    return std::unique_ptr<PlaybackGraph>(create());
}

}  // namespace preview
