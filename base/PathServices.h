#pragma once

#include <string>

namespace platform { class IMessages; }

namespace app {

// The user's per-user data folder (~/.local/share), without a trailing separator;
// empty when the platform names none. Not created.
std::string GetAppDataFolder();
// The user's videos folder (~/Videos), same rules.
std::string GetVideosFolder();
// `folder` joined with `name` by exactly one separator.
std::string JoinPath(const std::string& folder, const std::string& name);

enum class DataFile { Engine, Settings };

// Path of the engine or the settings file in the data folder, which is created on
// demand. Reports "Failed to create data folder" and, for the engine, a missing engine
// file through `messages`, and then returns false. Nothing is cached.
bool GetDataFilePath(DataFile kind, platform::IMessages& messages, std::string& path);

// The data folder itself (GetAppDataFolder() joined with the data folder name).
std::string GetDataFolder();

// Copies the engine installed with the program (`bundledEngine`) into the data folder
// when the data folder has no engine yet, as an installer would. Nothing that stands
// there is ever replaced. True when the data folder holds an engine afterwards.
bool PlaceBundledEngine(const std::string& bundledEngine);

inline constexpr const char* kDataFolderFailedText = "Failed to create data folder";
inline constexpr const char* kEngineMissingText =
    "Failed to load engine, error code -1003. Installation may be corrupted, please try to re-install Clipforge";
inline constexpr const char* kEngineMissingCaption = "Clipforge";

}  // namespace app
