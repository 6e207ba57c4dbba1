/*
 * Finds media files below a folder by file type and name, without opening them, and decides from
 * probe facts which of them stay. Walk starts the recursive Read, which gathers paths in one
 * vector shared by all levels and hands it on whenever it is full; Walk then gives the remainder.
 * The sets of seen folders and files and both counters belong to the object, so a later Walk on
 * the same scan gives no file a second time.
 */
#include "sources/FolderScan.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "base/PathServices.h"

namespace sources {

namespace {

// The length must match the number of entries: a larger one would leave null pointers at the end
// for Listed to compare as strings. Entries are in lower case because HasMediaExtension lowers the
// extension before looking it up.
constexpr std::array<const char*, 44> kVideoExtensions = {
    "avi", "mpg", "mpeg", "mpe",  "vob",  "m1v", "m2v",  "mpv",  "mp4",  "m4v", "mov",
    "qt",  "3gp", "3g2",  "ts",   "m2ts", "mts", "tp",   "trp",  "wmv",  "asf", "rm",
    "rmvb", "flv", "f4v", "mkv",  "webm", "dv",  "nut",  "nsv",  "ogv",  "ogm", "divx",
    "mxf", "y4m", "h264", "264",  "hevc", "h265", "ivf", "dat",  "mod", "m2t", "tod"};
constexpr std::array<const char*, 34> kAudioExtensions = {
    "mp3", "mp2", "mpa", "m4a", "m4b", "aac", "ac3", "eac3", "dts", "wma", "ogg",
    "oga", "opus", "spx", "flac", "wav", "aif", "aiff", "aifc", "ra",  "ram", "amr",
    "awb", "ape", "wv",  "mka", "mpc", "caf", "au",   "tta", "asf", "wave", "mp1", "weba"};

template <std::size_t N>
bool Listed(const std::array<const char*, N>& list, const std::string& extension)
{
    return std::any_of(list.begin(), list.end(), [&](const char* item) { return extension == item; });
}

}  // namespace

bool HasMediaExtension(const std::string& path, app::MediaKinds kinds)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: in "/films.mp4/clip" the dot is at 6 and
    // the slash at 10, so there is no extension. "clip." has nothing after its dot.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot + 1 == path.size())
        return false;
    std::string extension = path.substr(dot + 1);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    // All is neither Audio nor Video, so it passes both tests and searches both lists.
    return (kinds != app::MediaKinds::Audio && Listed(kVideoExtensions, extension)) ||
           (kinds != app::MediaKinds::Video && Listed(kAudioExtensions, extension));
}

bool KeepsFoundFile(const std::string& path, const ProbeFacts& facts, app::MediaKinds kinds)
{
    if (!UnconvertibleReason(path, facts).empty() || (!facts.hasVideo && !facts.hasAudio))
        return false;
    switch (kinds) {
    case app::MediaKinds::Video: return facts.hasVideo;
    // A file with a moving picture is dropped here even though its name passed the audio list, as
    // an .asf can.
    case app::MediaKinds::Audio: return !facts.hasVideo;
    case app::MediaKinds::All: break;
    }
    return true;
}

bool IsFolderPath(const std::string& path)
{
    struct stat info;
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

FolderScan::FolderScan(app::MediaKinds kinds, const std::atomic<bool>* stop) : kinds(kinds), stop(stop) {}

std::size_t FolderScan::Walk(const std::string& root, const BatchFn& batch)
{
    std::vector<std::string> found;
    std::size_t given = 0;
    Read(app::WithoutTrailingSeparator(root), found, batch, given);
    // The last batch is whatever fell short of kBatchFiles: 600 files go out as 256, 256 and 88. A
    // stopped walk still gives what it had gathered.
    if (!found.empty()) {
        given += found.size();
        batch(std::move(found));
    }
    return given;
}

std::vector<std::string> FolderScan::List(const std::string& root)
{
    std::vector<std::string> all;
    Walk(root, [&all](std::vector<std::string> files) { all.insert(all.end(), files.begin(), files.end()); });
    return all;
}

void FolderScan::Read(const std::string& folder, std::vector<std::string>& found, const BatchFn& batch,
                      std::size_t& given)
{
    struct stat info;
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        ++unreadable;
        return;
    }
    // Recorded before its entries are read, so a link back to a folder above ends here instead of
    // recursing for ever. It counts as neither skipped nor unreadable.
    if (!folders.insert({info.st_dev, info.st_ino}).second)
        return;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        ++unreadable;
        return;
    }
    // All names are taken and the folder closed before going deeper, so a deep tree does not hold
    // one open handle per level.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    // The root folder already ends in a slash; adding another would give paths such as "//name".
    const std::string prefix = folder == "/" ? folder : folder + "/";
    for (const std::string& name : names) {
        // Checked before each name; after an inner Read returns early, the loops above it stop
        // here too.
        if (Stopped())
            return;
        const std::string path = prefix + name;
        if (::stat(path.c_str(), &info) != 0) {
            // A dangling link, or gone since it was listed.
            ++skipped;
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            Read(path, found, batch, given);
            continue;
        }
        if (!S_ISREG(info.st_mode) || !HasMediaExtension(name, kinds)) {
            ++skipped;
            continue;
        }
        // A second link to a file already given is passed over without being counted as skipped.
        if (!files.insert({info.st_dev, info.st_ino}).second)
            continue;
        found.push_back(path);
        if (found.size() >= kBatchFiles) {
            given += found.size();
            // The exchange leaves an empty vector for the levels still running, which is why the
            // size is added to `given` first.
            batch(std::exchange(found, {}));
        }
    }
}

}  // namespace sources
