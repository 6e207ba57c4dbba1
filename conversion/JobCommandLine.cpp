#include "conversion/JobCommandLine.h"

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
    std::string folder = outputFolder;
    while (!folder.empty() && folder.back() == kSeparator)
        folder.pop_back();
    const std::string title = FileTitle(sourcePath);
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

JobCommand JobCommandFor(const CMediaProfile& profile, const MediaFile& job, const profiles::StreamChoice& streams)
{
    JobCommand command;
    command.text = JobCommandText(job.sourcePath, profile.BuildOptions(job, streams), job.outputPath);
    // The preset's arguments as the list they are: no text is ever split into options.
    command.arguments = {"-i", job.sourcePath};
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
