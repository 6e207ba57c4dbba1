#pragma once

// ffmpeg's own functions, for checking text as ffmpeg will read it: libavutil, opened at
// the first check rather than at the program's start. What the check needs of libavfilter
// and libavformat (the filters' options, the muxers' extensions) is in LibavTables.h, made
// from them at build time: libavfilter alone brings libavcodec and every codec library
// with it, some 33 MB that no program of ours should carry for a check.

#include <string>

#include "profiles/LibavTables.h"

extern "C" {
#include <libavutil/avstring.h>
#include <libavutil/dict.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
}

namespace profiles::libav {

struct Functions {
    decltype(&::av_get_token) get_token;
    decltype(&::av_opt_get_key_value) opt_get_key_value;
    decltype(&::av_free) free;
    decltype(&::av_dict_parse_string) dict_parse_string;
    decltype(&::av_dict_get) dict_get;
    decltype(&::av_dict_free) dict_free;
};

// The functions of the libavutil whose version the headers name (libavutil.so.57), opened
// once; null, with the reason in `error`, when it cannot be opened or lacks a function.
// Safe from any thread.
const Functions* Get(std::string& error);

// A filter's entry in this ffmpeg's filter table; null when it has no such filter.
const FilterOptions* FindFilter(const std::string& name);
// The muxer ffmpeg takes for an output named with `extension` (".mp4"), as
// av_guess_format picks it: the first muxer whose extensions hold it, in any case. Null
// when none does.
const char* GuessMuxer(const std::string& extension);

}  // namespace profiles::libav
