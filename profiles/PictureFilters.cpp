#include "profiles/PictureFilters.h"

#include <algorithm>
#include <cmath>

#include "base/TextFormat.h"
#include "sources/MediaFile.h"

namespace profiles {
namespace {

const MediaStream* FirstPicture(const MediaFile& source)
{
    for (const MediaStream& stream : source.contents.streams)
        if (stream.kind == MediaStream::Kind::Video)
            return &stream;
    return nullptr;
}

bool Interlaced(const MediaStream& picture)
{
    return picture.scan == MediaStream::Scan::Interlaced || picture.scan == MediaStream::Scan::TopFieldFirst ||
           picture.scan == MediaStream::Scan::BottomFieldFirst;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A disc or DV target whose frame and rate are the source's own: its fields can be
// written as they are.
bool KeepsFields(const std::string& target, const MediaFile& source, bool reframed)
{
    if (reframed || !(EndsWith(target, "-dvd") || EndsWith(target, "-dv")))
        return false;
    const bool pal = target.compare(0, 4, "pal-") == 0;
    const bool ntsc = target.compare(0, 5, "ntsc-") == 0;
    const double rate = pal ? 25.0 : 30000.0 / 1001.0;
    return (pal || ntsc) && source.height == (pal ? 576 : 480) && std::fabs(source.frameRate - rate) < 0.01;
}

// The value after `name` in out[from..], added when absent.
std::string& OptionValue(std::vector<std::string>& out, size_t from, const std::string& name)
{
    for (size_t i = from; i + 1 < out.size(); ++i)
        if (out[i] == name)
            return out[i + 1];
    out.insert(out.end(), {name, std::string()});
    return out.back();
}

void ScanWords(const std::string& target, const MediaFile& source, const MediaStream& picture, bool reframed,
               std::vector<std::string>& filters, std::vector<std::string>& words)
{
    if (!Interlaced(picture))
        return;
    if (!KeepsFields(target, source, reframed)) {
        // One frame out for each frame in, so the frame rate stays the source's; only the
        // frames the decoder marks interlaced are touched.
        filters.push_back("bwdif=mode=send_frame:parity=auto:deint=interlaced");
        return;
    }
    if (EndsWith(target, "-dv")) {
        // DV stores the bottom field first; a top-first picture is moved down one line.
        filters.push_back("fieldorder=bff");
        words.insert(words.end(), {"-flags", "+ildct"});
        return;
    }
    words.insert(words.end(), {"-flags", "+ilme+ildct"});
    if (picture.scan == MediaStream::Scan::TopFieldFirst || picture.scan == MediaStream::Scan::BottomFieldFirst)
        words.insert(words.end(), {"-top", picture.scan == MediaStream::Scan::TopFieldFirst ? "1" : "0"});
}

bool KeepsHdr(const std::string& videoCodec, bool modern)
{
    return modern && (videoCodec == "libx265" || videoCodec == "libsvtav1");
}

void ColourWords(const std::string& videoCodec, bool modern, const MediaStream& picture, const PictureScale& scale,
                 size_t from, std::vector<std::string>& filters, std::vector<std::string>& words,
                 std::vector<std::string>& out)
{
    const bool pq = picture.transfer == "PQ";
    if (!pq && picture.transfer != "HLG")
        return;
    const std::string transfer = pq ? "smpte2084" : "arib-std-b67";
    if (KeepsHdr(videoCodec, modern)) {
        OptionValue(out, from, "-pix_fmt") = "yuv420p10le";
        words.insert(words.end(),
                     {"-color_primaries", "bt2020", "-color_trc", transfer, "-colorspace", "bt2020nc"});
        if (videoCodec == "libx265") {
            std::string& params = OptionValue(out, from, "-x265-params");
            params += std::string(params.empty() ? "" : ":") + (pq ? "hdr10-opt=1:" : "") + "repeat-headers=1";
        }
        return;
    }
    // Light made linear (1.0 the reference white) in BT.709's primaries, its highlights rolled
    // off into BT.709's range; the tones below the roll-off keep their brightness and colour.
    // A picture the preset makes smaller is scaled down first (bicubic, as the preset's own
    // scaling), so the float work is done on the pixels that are kept.
    const std::string smaller =
        scale.width > 0 && scale.height > 0 ? FormatText(":w=%d:h=%d:f=bicubic", scale.width, scale.height) : "";
    filters.push_back("zscale=tin=" + transfer + ":min=bt2020nc:pin=bt2020:rin=tv:t=linear:npl=100:p=bt709" + smaller +
                      ",format=gbrpf32le,tonemap=mobius:desat=0,zscale=t=bt709:m=bt709:r=tv,format=yuv420p");
    words.insert(words.end(), {"-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709"});
}

}  // namespace

std::string FilterChain(const std::vector<std::string>& filters)
{
    std::string chain;
    for (const std::string& filter : filters)
        if (!filter.empty())
            chain += (chain.empty() ? "" : ",") + filter;
    return chain;
}

void PictureWords(const std::string& target, const std::string& videoCodec, bool modern, const MediaFile& source,
                  const PictureScale& scale, size_t from, std::vector<std::string>& out)
{
    const MediaStream* picture = FirstPicture(source);
    if (!picture)
        return;
    std::vector<std::string> filters, words;
    ScanWords(target, source, *picture, scale.reframed, filters, words);
    ColourWords(videoCodec, modern, *picture, scale, from, filters, words, out);
    PrependFilters(std::move(filters), from, out);
    out.insert(out.end(), words.begin(), words.end());
}

void PrependFilters(std::vector<std::string> filters, size_t from, std::vector<std::string>& out)
{
    if (FilterChain(filters).empty())
        return;
    auto vf = std::find_if(out.begin() + static_cast<long>(from), out.end(),
                           [](const std::string& word) { return word == "-vf" || word == "-filter:v"; });
    if (vf != out.end() && vf + 1 != out.end()) {
        filters.push_back(*(vf + 1));
        *(vf + 1) = FilterChain(filters);
    } else {
        out.insert(out.begin() + static_cast<long>(from), {"-vf", FilterChain(filters)});
    }
}

}  // namespace profiles
