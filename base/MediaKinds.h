#pragma once

#include <string>

namespace app {

// Which files a folder gives when it is added: those with a moving picture, those with
// sound and no picture, or both. Files added by themselves are always taken.
enum class MediaKinds { All, Video, Audio };

// "all", "video", "audio": the words of settings.ini's "kinds=" and clipforge-cli's --kinds.
const char* MediaKindsName(MediaKinds kinds);
// False for any other text; `kinds` is then left as it was.
bool ParseMediaKinds(const std::string& text, MediaKinds& kinds);

}  // namespace app
