#include "conversion/JobCommandLine.h"

#include <sys/stat.h>

#include "conversion/EngineArguments.h"
#include "profiles/CMediaProfile.h"
#include "sources/MediaFile.h"

namespace {
constexpr char kSeparator = '/';
}

bool PathExists(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

std::string FileTitle(const std::string& sourcePath)
{
    const std::string::size_type separator = sourcePath.rfind(kSeparator);
    if (separator == std::string::npos)
        return {};
    std::string title = sourcePath.substr(separator + 1);
    const std::string::size_type dot = title.rfind('.');
    if (dot != std::string::npos)
        title.erase(dot);
    return title;
}

std::string ChooseOutputPath(const std::string& outputFolder, const std::string& sourcePath,
                             const std::string& extension, const PathTakenFn& taken)
{
    std::string stem = outputFolder;
    while (!stem.empty() && stem.back() == kSeparator)
        stem.pop_back();
    stem += kSeparator;
    stem += FileTitle(sourcePath);

    std::string candidate = stem + extension;
    for (unsigned long n = 1; taken(candidate); ++n)
        candidate = stem + "(" + std::to_string(n) + ")" + extension;
    return candidate;
}

JobCommand BuildJobCommandLine(const CMediaProfile& profile, const std::string& outputFolder,
                               MediaFile& job, const PathTakenFn& taken)
{
    const std::string options = profile.BuildOptions(job);
    job.outputPath = ChooseOutputPath(outputFolder, job.sourcePath, profile.GetExtension(), taken);

    JobCommand command;
    command.text = "-i \"" + job.sourcePath + "\" " + options + "\"" + job.outputPath + "\"";
    // The option text comes from the catalogue alone, so splitting it is safe; the two
    // paths are placed whole.
    command.arguments = {"-i", job.sourcePath};
    for (std::string& option : SplitEngineArguments(options))
        command.arguments.push_back(std::move(option));
    command.arguments.push_back(job.outputPath);
    return command;
}
