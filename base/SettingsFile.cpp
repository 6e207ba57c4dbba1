#include "base/SettingsFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <istream>
#include <sys/stat.h>
#include <unistd.h>

#include "base/AppNames.h"
#include "base/PathServices.h"
#include "platform/Messages.h"
#include "platform/Shell.h"

namespace app {
namespace {

constexpr char kSaveKey[] = "savedir=";
constexpr char kSnapshotKey[] = "snapshotdir=";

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
    return std::string(kSaveKey) + settings.outputFolder + "\n" + kSnapshotKey + settings.snapshotFolder + "\n";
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

FolderSettings LoadSettings(platform::IMessages& messages)
{
    FolderSettings settings;
    settings.outputFolder = DefaultOutputFolder();
    settings.snapshotFolder = settings.outputFolder;

    std::string path;
    if (!GetDataFilePath(DataFile::Settings, messages, path))
        return settings;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return settings;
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
    return settings;
}

bool SaveSettings(const FolderSettings& settings, platform::IMessages& messages)
{
    // A line break inside a folder would split its line and plant a line of its own.
    for (const std::string* folder : {&settings.outputFolder, &settings.snapshotFolder})
        if (folder->find_first_of("\r\n") != std::string::npos)
            return false;

    std::string path;
    if (!GetDataFilePath(DataFile::Settings, messages, path))
        return false;

    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    const bool written = WriteAll(fd, SettingsText(settings)) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool BrowseForFolder(FolderSettings& settings, bool output, platform::IShell& shell,
                     platform::IMessages& messages, std::string& chosen)
{
    std::string path;
    if (!shell.ChooseFolder(output ? kOutputChooserTitle : kSnapshotChooserTitle, path) || path.empty())
        return false;
    // One trailing separator goes, but "/" stays a usable folder.
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path.find_first_of("\r\n") != std::string::npos) {
        messages.ShowMessage(kLineBreakFolderText, "");
        return false;
    }
    std::string& folder = output ? settings.outputFolder : settings.snapshotFolder;
    if (path != folder) {
        folder = path;
        SaveSettings(settings, messages);
    }
    chosen = path;
    return true;
}

}  // namespace app
