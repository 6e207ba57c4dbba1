#pragma once

// Fixed names the program, its files and its messages use.
namespace app {

inline constexpr const char* kAppTitle = "Brevonix Clipforge";
inline constexpr const char* kDataFolderName = "Brevonix Clipforge";
inline constexpr const char* kOutputFolderName = "Brevonix Clipforge";
inline constexpr const char* kMainWindowTitle = "Brevonix Clipforge";
#ifdef _WIN32
inline constexpr const char* kEngineFileName = "cfengine.exe";
#else
inline constexpr const char* kEngineFileName = "cfengine";
#endif
inline constexpr const char* kSettingsFileName = "settings.ini";

}  // namespace app
