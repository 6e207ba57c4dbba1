#pragma once

#include <string>
#include <vector>

namespace profiles {

// The encoders the machine's ffmpeg has, as `ffmpeg -encoders` lists them. Asking takes
// ffmpeg's start-up, so the answer is kept in the cache folder and asked again only when
// the ffmpeg file changes (its path, size or time of change).

struct Encoder {
    char type = 0;  // 'V' video, 'A' sound, 'S' subtitles
    std::string name;
    std::string description;
};

struct EncoderSet {
    bool known = false;    // false when ffmpeg could not be found or asked
    std::string problem;   // why not
    std::vector<Encoder> encoders;

    std::vector<std::string> Names(char type) const;
    // True when the list is unknown (nothing to check against) or holds `name` of `type`.
    bool Has(char type, const std::string& name) const;
};

// The lines of `ffmpeg -encoders` after its legend: " V....D libx264   description".
std::vector<Encoder> ParseEncoders(const std::string& text);

// CLIPFORGE_FFMPEG when set, else ffmpeg on PATH, as the engine finds it; empty if none.
std::string FindFfmpegProgram();
// $XDG_CACHE_HOME/Brevonix Clipforge (~/.cache/... when unset or not absolute).
std::string CacheFolder();

// The encoders of `ffmpeg`, from `cacheFolder` when the cached answer is of this very
// file, else asked anew and cached. `asked` tells which it was.
EncoderSet LoadEncoders(const std::string& ffmpeg, const std::string& cacheFolder, bool* asked = nullptr);

}  // namespace profiles
