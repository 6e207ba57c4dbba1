#pragma once

#include <functional>
#include <string>
#include <vector>

#include "profiles/StreamChoice.h"

class CMediaProfile;
struct MediaFile;

// The engine run of one job: the argument text as the user would read it, and the same
// arguments as a vector built from the parts. Whoever starts the engine uses the vector,
// so a quote or a blank in a file name can never add or change an option.
struct JobCommand {
    std::string text;
    std::vector<std::string> arguments;
};

// True when anything (file, folder, link, even a dangling one) stands at `path`.
bool PathExists(const std::string& path);
using PathTakenFn = std::function<bool(const std::string& path)>;

// The source's file name without its last extension; empty when there is no separator.
std::string FileTitle(const std::string& sourcePath);
// The first free name of title + "(n)" + extension in the output folder, n counting
// from none, 1, 2, ...
std::string ChooseOutputPath(const std::string& outputFolder, const std::string& sourcePath,
                             const std::string& extension, const PathTakenFn& taken = PathExists);
// The same for a title given as it is.
std::string ChooseTitledPath(const std::string& outputFolder, const std::string& title, const std::string& extension,
                             const PathTakenFn& taken = PathExists);

// The argument text of a job: the input clause, the options, the quoted output path.
std::string JobCommandText(const std::string& sourcePath, const std::string& options, const std::string& outputPath);

// The input options that cut the job's source to its range (none for the whole file).
std::vector<std::string> TrimArguments(const MediaFile& job);

// The engine run of `job` with the selected preset, into job.outputPath as it is.
JobCommand JobCommandFor(const CMediaProfile& profile, const MediaFile& job,
                         const profiles::StreamChoice& streams = {});
// Chooses job.outputPath (the first free name) and builds the engine run of `job`.
JobCommand BuildJobCommandLine(const CMediaProfile& profile, const std::string& outputFolder,
                               MediaFile& job, const PathTakenFn& taken = PathExists,
                               const profiles::StreamChoice& streams = {});
