#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct MediaFile;

namespace profiles {

// Filters joined into one -vf chain in the order given; empty ones are left out.
std::string FilterChain(const std::vector<std::string>& filters);

// The words a source's scan and colour need, for a preset of the given -target (empty for
// none) and video encoder, written in today's ffmpeg spelling (`modern`), whose picture
// options start at `from` in `out`: an interlaced source deinterlaced for a progressive output (a disc or
// DV output of the disc's own frame stays interlaced, its fields flagged), an HDR source
// tone-mapped to BT.709, or kept HDR10 in 10 bit by an encoder that takes it. The filters
// go first in the preset's -vf chain. `reframed`: the preset scales the picture into a
// device frame. Nothing for a progressive SDR source.
void PictureWords(const std::string& target, const std::string& videoCodec, bool modern, const MediaFile& source,
                  bool reframed, size_t from, std::vector<std::string>& out);

// Puts `filters` in front of the -vf chain among the words of `out` from `from` on, or adds
// a -vf of them there; nothing when they are all empty.
void PrependFilters(std::vector<std::string> filters, size_t from, std::vector<std::string>& out);

}  // namespace profiles
