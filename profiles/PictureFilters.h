#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct MediaFile;

namespace profiles {

// Filters joined into one -vf chain in the order given; empty ones are left out.
std::string FilterChain(const std::vector<std::string>& filters);

// How a preset shapes the picture: whether it fits it into a device frame (with bars), and
// the size its own scaling gives the picture when that is smaller than the frame the filters
// get (0x0 else).
struct PictureScale {
    bool reframed = false;
    int width = 0;
    int height = 0;
};

// The words a source's scan and colour need, for a preset of the given -target (empty for
// none) and video encoder, written in today's ffmpeg spelling (`modern`), whose picture
// options start at `from` in `out`: an interlaced source deinterlaced for a progressive output (a disc or
// DV output of the disc's own frame stays interlaced, its fields flagged), an HDR source
// tone-mapped to BT.709 (at the smaller size of `scale`, when there is one), or kept HDR10
// in 10 bit by an encoder that takes it. The filters go first in the preset's -vf chain.
// Nothing for a progressive SDR source.
void PictureWords(const std::string& target, const std::string& videoCodec, bool modern, const MediaFile& source,
                  const PictureScale& scale, size_t from, std::vector<std::string>& out);

// Puts `filters` in front of the -vf chain among the words of `out` from `from` on, or adds
// a -vf of them there; nothing when they are all empty.
void PrependFilters(std::vector<std::string> filters, size_t from, std::vector<std::string>& out);

}  // namespace profiles
