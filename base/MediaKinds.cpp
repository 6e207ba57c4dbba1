/*
 * Maps the kinds to words and back; parsing compares with MediaKindsName itself, so both
 * directions agree.
 */
#include "base/MediaKinds.h"

namespace app {

const char* MediaKindsName(MediaKinds kinds)
{
    switch (kinds) {
    case MediaKinds::Video: return "video";
    case MediaKinds::Audio: return "audio";
    // Leaves the switch to share the final return.
    case MediaKinds::All: break;
    }
    return "all";
}

bool ParseMediaKinds(const std::string& text, MediaKinds& kinds)
{
    for (MediaKinds candidate : {MediaKinds::All, MediaKinds::Video, MediaKinds::Audio}) {
        if (text == MediaKindsName(candidate)) {
            kinds = candidate;
            return true;
        }
    }
    return false;
}

}  // namespace app
