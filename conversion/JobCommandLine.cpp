#include "conversion/JobCommandLine.h"

#include <algorithm>
#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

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

namespace {

// The longest file name the folder takes (255 bytes on the usual file systems).
size_t NameMax(const std::string& folder)
{
    const long max = ::pathconf(folder.empty() ? "/" : folder.c_str(), _PC_NAME_MAX);
    return max > 0 ? static_cast<size_t>(max) : 255;
}

// The title cut so that title + suffix fits in a file name, never inside a UTF-8
// character.
std::string FitTitle(const std::string& title, const std::string& suffix, size_t nameMax)
{
    if (title.size() + suffix.size() <= nameMax || suffix.size() >= nameMax)
        return title;
    size_t keep = nameMax - suffix.size();
    for (int back = 0; back < 3 && keep > 0 && (static_cast<unsigned char>(title[keep]) & 0xC0) == 0x80; ++back)
        --keep;
    return title.substr(0, keep);
}

}  // namespace

std::string ChooseOutputPath(const std::string& outputFolder, const std::string& sourcePath,
                             const std::string& extension, const PathTakenFn& taken)
{
    return ChooseTitledPath(outputFolder, FileTitle(sourcePath), extension, taken);
}

std::string ChooseTitledPath(const std::string& outputFolder, const std::string& title, const std::string& extension,
                             const PathTakenFn& taken)
{
    std::string folder = outputFolder;
    while (!folder.empty() && folder.back() == kSeparator)
        folder.pop_back();
    // A name longer than the file system allows could never be written: the title is
    // shortened instead, as much as each candidate's counter needs.
    const size_t nameMax = NameMax(folder);
    const auto candidateFor = [&](const std::string& suffix) {
        return folder + kSeparator + FitTitle(title, suffix, nameMax) + suffix;
    };

    std::string candidate = candidateFor(extension);
    for (unsigned long n = 1; taken(candidate); ++n)
        candidate = candidateFor("(" + std::to_string(n) + ")" + extension);
    return candidate;
}

std::string JobCommandText(const std::string& sourcePath, const std::string& options, const std::string& outputPath)
{
    return "-i \"" + sourcePath + "\" " + options + "\"" + outputPath + "\"";
}

namespace {

// A picture's cut falls on its frames: a time between two is taken to the nearer one,
// so that no picture is doubled to fill the gap before the first.
double OnFrame(double seconds, const MediaFile& job)
{
    const double rate = static_cast<double>(job.frameRate);
    return job.hasVideo && rate > 0 ? std::round(seconds * rate) / rate : seconds;
}

}  // namespace

std::vector<std::string> TrimArguments(const MediaFile& job)
{
    TrimRange trim = ClampTrim(job.trim, static_cast<double>(job.durationSeconds));
    trim.start = OnFrame(trim.start, job);
    if (trim.end >= 0)
        trim.end = OnFrame(trim.end, job);
    std::vector<std::string> arguments;
    // Both before the input: a seek in the input, exact to the frame, and its length.
    if (trim.start > 0)
        arguments.insert(arguments.end(), {"-ss", TrimArgument(trim.start)});
    if (trim.end >= 0)
        arguments.insert(arguments.end(), {"-t", TrimArgument(trim.end - std::max(0.0, trim.start))});
    return arguments;
}

JobCommand JobCommandFor(const CMediaProfile& profile, const MediaFile& job, const profiles::StreamChoice& streams)
{
    JobCommand command;
    command.arguments = TrimArguments(job);
    std::string cut;
    for (const std::string& argument : command.arguments)
        cut += argument + " ";
    command.text = cut + JobCommandText(job.sourcePath, profile.BuildOptions(job, streams), job.outputPath);
    // The preset's arguments as the list they are: no text is ever split into options.
    command.arguments.insert(command.arguments.end(), {"-i", job.sourcePath});
    for (std::string& option : profile.BuildArguments(job, streams))
        command.arguments.push_back(std::move(option));
    command.arguments.push_back(job.outputPath);
    return command;
}

JobCommand BuildJobCommandLine(const CMediaProfile& profile, const std::string& outputFolder,
                               MediaFile& job, const PathTakenFn& taken, const profiles::StreamChoice& streams)
{
    job.outputPath = ChooseOutputPath(outputFolder, job.sourcePath, profile.GetExtension(), taken);
    return JobCommandFor(profile, job, streams);
}
