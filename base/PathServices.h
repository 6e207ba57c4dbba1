#pragma once

#include <QtGlobal>
#include <functional>
#include <string>

#include "platform/Notice.h"

namespace app {

// Applies the XDG base directory rules before anything reads the user's folders: a
// relative path in an XDG_* folder variable is invalid and ignored, as if it were unset
// (from a list, only its relative entries go). HOME unset, empty or relative becomes the
// user's home from the password database. Changes the environment: call before any
// thread starts.
void IgnoreInvalidUserFolders();

// The user's per-user data folder (~/.local/share), without a trailing separator;
// empty when the platform names none. Not created.
std::string GetAppDataFolder();
// The user's videos folder (~/Videos), same rules.
std::string GetVideosFolder();
// `folder` without the separators it ends in; "/" stays a usable folder rather than
// becoming empty.
std::string WithoutTrailingSeparator(std::string folder);
// Moves `path` to the first of the names `aside(0)`, `aside(1)`, ... (a thousand at most)
// at which nothing stands, never over anything. The name it got; empty when it could not
// be moved.
std::string MoveAside(const std::string& path, const std::function<std::string(int)>& aside);
// `folder` joined with `name` by exactly one separator.
std::string JoinPath(const std::string& folder, const std::string& name);
// An absolute path with "." and ".." resolved by name (symbolic links are not followed)
// and no empty parts; the bytes are kept as they are, since a name need not be UTF-8.
std::string NormalisedPath(const std::string& absolute);
// The working folder; empty when it cannot be read (deleted, or too deep for a path).
std::string WorkingFolder();

enum class DataFile { Engine, Settings };

// Path of the engine (see ResolveEngine) or the settings file in the data folder, which
// is created on demand. False, with "Failed to create data folder" or, for the engine, a
// missing engine file added to `said`. Nothing is cached.
bool GetDataFilePath(DataFile kind, std::string& path, platform::Notices& said);

// The data folder itself (GetAppDataFolder() joined with the data folder name).
std::string GetDataFolder();

// The folder the running program file is in, symbolic links resolved; empty when it
// cannot be read.
std::string ProgramFolder();

// A program started from the folder its build put it in runs the engine built with it
// when the data folder has none, so a fresh build converts without an install step.
// Both paths are the build's own, compiled into the program; a copy started from
// anywhere else (an installed one) is not affected. Call before any thread starts.
void UseBuildTreeEngine(const std::string& programFolder, const std::string& engine);

// The engine to run for `dataFolder`: the one in it, or when there is none the build
// tree's (see UseBuildTreeEngine), which is said once per process on stderr. The path
// in the data folder when neither exists.
std::string ResolveEngine(const std::string& dataFolder);

// Copies the engine installed with the program (`bundledEngine`) into the data folder
// when the data folder has no engine yet, as an installer would. Nothing that stands
// there is ever replaced. True when the data folder holds an engine afterwards.
bool PlaceBundledEngine(const std::string& bundledEngine);

inline constexpr const char* kDataFolderFailedText = QT_TRANSLATE_NOOP("Core", "Failed to create data folder");
// That text, then the folder and why it could not be made (`error` is an errno value).
std::string DataFolderFailedText(const std::string& folder, int error);
// That text, then the folder and what stands there in its place (`kind`, see FileKindText).
std::string DataFolderBlockedText(const std::string& folder, const std::string& kind);

// What a file of type `mode` (st_mode) is, in words: "a regular file", "a named pipe", ...
std::string FileKindText(unsigned mode);
// Opens `path` for reading without waiting (a named pipe or a device would block the
// open) and only when it is a regular file, symbolic links followed. The descriptor (in
// blocking mode), or -1: with `problem` empty when nothing is there, else saying what is
// there instead or why it cannot be read ("<path> is a named pipe, not a regular file").
int OpenRegularFile(const std::string& path, std::string& problem);
// "<path> is <FileKindText(mode)>, not a regular file".
std::string NotRegularText(const std::string& path, unsigned mode);
inline constexpr const char* kEngineMissingText =
    QT_TRANSLATE_NOOP("Core", "Failed to load engine, error code -1003. Installation may be corrupted, please try to "
                              "re-install Clipforge");
inline constexpr const char* kEngineMissingCaption = "Clipforge";

}  // namespace app
