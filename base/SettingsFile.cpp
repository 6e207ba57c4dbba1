#include "base/SettingsFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <istream>
#include <sys/stat.h>
#include <unistd.h>

#include "base/CoreText.h"
#include "base/Loudness.h"
#include "base/AppNames.h"
#include "base/PathServices.h"
#include "platform/Shell.h"

namespace app {
namespace {

constexpr char kSaveKey[] = "savedir=";
constexpr char kSnapshotKey[] = "snapshotdir=";
constexpr char kJobsKey[] = "jobs=";
constexpr char kLoudnessKey[] = "loudness=";
constexpr char kKindsKey[] = "kinds=";
constexpr char kNameTemplateKey[] = "nametemplate=";
constexpr char kBesideSourceKey[] = "besidesource=";

bool StartsWith(const std::string& line, const char* key)
{
    return line.compare(0, std::strlen(key), key) == 0;
}

void ApplyLine(std::string line, FolderSettings& settings)
{
    // A file edited on Windows ends its lines in CR LF; the CR is part of the break.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.size() > kMaxSettingsLine)
        return;
    // A NUL cannot be part of a path.
    line.erase(std::find(line.begin(), line.end(), '\0'), line.end());
    if (StartsWith(line, kSaveKey))
        settings.outputFolder = line.substr(std::strlen(kSaveKey));
    else if (StartsWith(line, kSnapshotKey))
        settings.snapshotFolder = line.substr(std::strlen(kSnapshotKey));
    else if (StartsWith(line, kJobsKey))
        // Anything but a count leaves the default (0 says the same).
        settings.jobs = std::max(0, ParseJobCount(line.substr(std::strlen(kJobsKey))));
    else if (std::string reason; StartsWith(line, kLoudnessKey) &&
                                 !ParseLoudness(line.substr(std::strlen(kLoudnessKey)), settings.loudness, reason))
        settings.loudness = 0;
    else if (StartsWith(line, kKindsKey) && !ParseMediaKinds(line.substr(std::strlen(kKindsKey)), settings.kinds))
        settings.kinds = MediaKinds::All;
    else if (StartsWith(line, kNameTemplateKey))
        settings.nameTemplate = line.substr(std::strlen(kNameTemplateKey));
    else if (StartsWith(line, kBesideSourceKey))
        settings.besideSource = line.substr(std::strlen(kBesideSourceKey)) == "1";
}

bool IsFolder(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool SaveSettingsFile(const FolderSettings& settings, platform::Notices& said, std::string& problem);

}  // namespace

void ReadSettings(std::istream& in, FolderSettings& settings)
{
    std::string line;
    bool tooLong = false;
    for (;;) {
        // get() turns a read error (a folder in place of the file, say) into the end.
        const int c = in.get();
        if (c == std::char_traits<char>::eof() || c == '\n') {
            if (!tooLong)
                ApplyLine(line, settings);
            line.clear();
            tooLong = false;
            if (c == std::char_traits<char>::eof())
                return;
            continue;
        }
        if (tooLong)
            continue;
        line += static_cast<char>(c);
        // Past this even a CR LF break cannot make the line fit; stop collecting it.
        if (line.size() > kMaxSettingsLine + 1)
            tooLong = true;
    }
}

std::string SettingsText(const FolderSettings& settings)
{
    std::string text = std::string(kSaveKey) + settings.outputFolder + "\n" + kSnapshotKey + settings.snapshotFolder + "\n";
    // Only when the user set it: a file without it keeps following the processor count.
    if (settings.jobs > 0)
        text += kJobsKey + std::to_string(settings.jobs) + "\n";
    if (settings.loudness < 0)
        text += kLoudnessKey + LoudnessText(settings.loudness) + "\n";
    if (settings.kinds != MediaKinds::All)
        text += kKindsKey + std::string(MediaKindsName(settings.kinds)) + "\n";
    if (!settings.nameTemplate.empty())
        text += kNameTemplateKey + settings.nameTemplate + "\n";
    if (settings.besideSource)
        text += std::string(kBesideSourceKey) + "1\n";
    return text;
}

std::string DefaultOutputFolder()
{
    const std::string videos = GetVideosFolder();
    const std::string candidate = JoinPath(videos, kOutputFolderName);
    // A new account may have no videos folder yet; make it as the desktop would.
    ::mkdir(videos.c_str(), 0777);
    ::mkdir(candidate.c_str(), 0777);
    return IsFolder(candidate) ? candidate : videos;
}

FolderSettings LoadSettings(platform::Notices& said)
{
    FolderSettings settings;
    settings.outputFolder = DefaultOutputFolder();
    settings.snapshotFolder = settings.outputFolder;

    std::string path;
    if (!GetDataFilePath(DataFile::Settings, path, said))
        return settings;
    std::string problem;
    const int fd = OpenRegularFile(path, problem);
    if (fd < 0) {
        if (!problem.empty()) {
            said.push_back({CoreText(kSettingsIgnoredText) + problem + ".", ""});
            settings.unsavedSaid = true;
        }
        return settings;
    }
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    std::istringstream file(text);
    FolderSettings stored = settings;
    ReadSettings(file, stored);
    // A relative folder would mean wherever the program happened to be started: no place
    // to write into. Such a line counts as unusable and the default stays. An empty one
    // is taken, and Convert then asks for another folder.
    const auto usable = [](const std::string& folder) { return folder.empty() || folder.front() == '/'; };
    if (usable(stored.outputFolder))
        settings.outputFolder = stored.outputFolder;
    if (usable(stored.snapshotFolder))
        settings.snapshotFolder = stored.snapshotFolder;
    settings.jobs = stored.jobs;
    settings.loudness = stored.loudness;
    settings.kinds = stored.kinds;
    settings.nameTemplate = stored.nameTemplate;
    settings.besideSource = stored.besideSource;
    return settings;
}

bool SaveSettings(const FolderSettings& settings, platform::Notices& said, std::string* problem)
{
    std::string why;
    const bool saved = SaveSettingsFile(settings, said, why);
    if (problem)
        *problem = why;
    return saved;
}

namespace {

bool SaveSettingsFile(const FolderSettings& settings, platform::Notices& said, std::string& problem)
{
    // A line break inside a folder would split its line and plant a line of its own.
    for (const std::string* folder : {&settings.outputFolder, &settings.snapshotFolder})
        if (folder->find_first_of("\r\n") != std::string::npos)
            return false;

    std::string path;
    if (!GetDataFilePath(DataFile::Settings, path, said))
        return false;

    // A pipe, folder or the like at the name is someone's: it is not replaced.
    struct stat link;
    if (::lstat(path.c_str(), &link) == 0 && !S_ISREG(link.st_mode)) {
        struct stat target;
        const bool leads = ::stat(path.c_str(), &target) == 0;
        if (!leads || !S_ISREG(target.st_mode)) {
            problem = NotRegularText(path, (leads ? target : link).st_mode);
            return false;
        }
    }
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        const int error = errno;
        problem = CoreText(QT_TRANSLATE_NOOP("Core", "the data folder cannot be written to: %1: %2"),
                           {GetDataFolder(), std::strerror(error)});
        return false;
    }
    const bool written = WriteAll(fd, SettingsText(settings)) && ::fsync(fd) == 0;
    int error = written ? 0 : errno;
    const bool closed = ::close(fd) == 0;
    if (closed && error == 0 && std::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    if (error == 0)
        error = errno;
    problem = CoreText(QT_TRANSLATE_NOOP("Core", "%1 cannot be written: %2"), {path, std::strerror(error)});
    ::unlink(temporary.c_str());
    return false;
}

}  // namespace

bool BrowseForFolder(FolderSettings& settings, bool output, platform::IShell& shell, platform::Notices& said,
                     std::string& chosen)
{
    std::string path;
    if (!shell.ChooseFolder(CoreText(output ? kOutputChooserTitle : kSnapshotChooserTitle), path) || path.empty())
        return false;
    // One trailing separator goes, but "/" stays a usable folder.
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path.find_first_of("\r\n") != std::string::npos) {
        said.push_back({CoreText(kLineBreakFolderText), ""});
        return false;
    }
    std::string& folder = output ? settings.outputFolder : settings.snapshotFolder;
    if (path != folder) {
        folder = path;
        SaveChoice(settings, said);
    }
    chosen = path;
    return true;
}

void SaveChoice(FolderSettings& settings, platform::Notices& said)
{
    std::string problem;
    if (!SaveSettings(settings, said, &problem) && !problem.empty() && !settings.unsavedSaid) {
        settings.unsavedSaid = true;
        said.push_back({CoreText(kNotRememberedText) + problem + ".", ""});
    }
}

}  // namespace app
