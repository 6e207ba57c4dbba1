#include "profiles/Preset.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/TextFormat.h"
#include "engine/CodecFacts.h"
#include "engine/FitPlan.h"
#include "profiles/PictureFilters.h"
#include "sources/MediaFile.h"

namespace profiles {
namespace {

// A byte count through single precision, as the list has always shown it.
int64_t ByteCount(double bytes)
{
    const float rounded = static_cast<float>(bytes);
    // A nonsense duration must not turn into undefined behaviour.
    if (!(rounded == rounded))
        return 0;
    if (rounded >= 9.2e18f)
        return std::numeric_limits<int64_t>::max();
    if (rounded <= -9.2e18f)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(rounded);
}

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// DV25 frames have one size whatever the picture: 120000 bytes at 30000/1001 frames/s
// (NTSC), 144000 bytes at 25 frames/s (PAL).
constexpr double kNtscDvBytesPerSecond = 120000.0 * 30000.0 / 1001.0;
constexpr double kPalDvBytesPerSecond = 144000.0 * 25.0;

// What the container adds to the streams of a shelf preset (headers, index, packets).
constexpr double kContainerShare = 1.015;
// Assumed when the probe found no frame rate.
constexpr double kUsualFrameRate = 30.0;
// FLAC keeps about 60 % of the PCM it is given, on music and speech alike.
constexpr double kFlacShare = 0.6;

double SourceSeconds(const MediaFile& source)
{
    return TrimmedSeconds(source);
}

// The sound's bit/s for this source. A variable-rate quality writes fewer bits for one
// channel and for a lower rate than its stereo average; every other sound is the
// preset's own figure.
double SoundBitrateFor(const Preset& preset, const MediaFile& source)
{
    if (preset.audioBitrate > 0 || preset.noSound || !preset.target.empty() || preset.audioQuality < 0)
        return static_cast<double>(preset.EstimatedAudioBitrate());
    const int channels = preset.channels > 0 ? preset.channels : source.audioChannels;
    const int rate = preset.sampleRate > 0 ? static_cast<int>(preset.sampleRate) : source.audioSampleRate;
    return cfengine::AssumedSoundBitrate(preset.audioCodec, preset.audioQuality, channels, rate);
}

int64_t BitrateEstimate(const Preset& preset, const MediaFile& source)
{
    // A plain DV stream (the DV targets) is made of pictures: the engine gives a sound-only
    // source a black one, and the sound rides inside the frames.
    const bool plainDv = preset.format == "dv" || EndsWith(preset.target, "-dv");
    const bool dvFrames = plainDv || preset.videoCodec == "dvvideo";
    const bool pal = preset.target.compare(0, 4, "pal-") == 0 || preset.height == 576;
    const int pcmBits = plainDv ? 0 : cfengine::PcmBits(preset.audioCodec);
    const bool pcm = pcmBits > 0 && preset.sampleRate != 0 && preset.channels > 0;

    // Bitrates follow the bitrate formula; fixed rates are exact bytes per second (the
    // 1.1 allowance is for encoders that overshoot their bitrate).
    double bitrate = 0.0;
    double fixedBytesPerSecond = 0.0;
    if (source.hasVideo || plainDv) {
        if (dvFrames)
            fixedBytesPerSecond += pal ? kPalDvBytesPerSecond : kNtscDvBytesPerSecond;
        else
            bitrate += static_cast<double>(preset.VideoBitrate());
    }
    if (pcm)
        fixedBytesPerSecond += static_cast<double>(preset.sampleRate) * preset.channels * pcmBits / 8.0;
    else if (!plainDv)
        bitrate += SoundBitrateFor(preset, source);

    const double seconds = SourceSeconds(source);
    double bytes = bitrate * 1.1 * seconds * 0.125;
    // Added only when there is one, so that every other preset gives the length-only
    // figure exactly, infinite lengths included.
    if (fixedBytesPerSecond > 0.0)
        bytes += fixedBytesPerSecond * seconds;
    return ByteCount(bytes);
}

// Whether the output holds pictures of this source.
bool CarriesPicture(const Preset& preset, const MediaFile& source)
{
    return !preset.soundOnly && source.hasVideo;
}

int64_t QualityEstimate(const Preset& preset, const MediaFile& source)
{
    const double seconds = SourceSeconds(source);
    double bits = 0.0;
    int turnedWidth = 0, turnedHeight = 0;
    TurnedFrame(source, turnedWidth, turnedHeight);
    if (CarriesPicture(preset, source) && turnedWidth > 0 && turnedHeight > 0) {
        int width = 0, height = 0;
        FrameAtMost1080(turnedWidth, turnedHeight, width, height);
        const double fps = source.frameRate > 0 ? static_cast<double>(source.frameRate) : kUsualFrameRate;
        bits += preset.BitsPerPixel() * width * height * fps * seconds;
    }
    if (source.hasAudio)
        bits += SoundBitrateFor(preset, source) * seconds;
    return ByteCount(bits / 8.0 * kContainerShare);
}

int64_t LosslessEstimate(const MediaFile& source)
{
    if (!source.hasAudio)
        return 0;
    const double rate = source.audioSampleRate > 0 ? source.audioSampleRate : 44100.0;
    const double channels = source.audioChannels > 0 ? source.audioChannels : 2.0;
    const double bits = source.audioBitDepth > 0 ? source.audioBitDepth : 16.0;
    return ByteCount(rate * channels * bits / 8.0 * kFlacShare * SourceSeconds(source) * kContainerShare);
}

cfengine::FitChoice FitChoiceFor(const Preset& preset, const MediaFile& source)
{
    cfengine::FitSource fit;
    fit.seconds = SourceSeconds(source);
    TurnedFrame(source, fit.width, fit.height);
    fit.hasVideo = CarriesPicture(preset, source);
    fit.hasAudio = source.hasAudio;
    fit.frameRate = source.frameRate;
    return cfengine::PlanFit(preset.FitBytes(), fit, preset.videoCodec,
                             static_cast<int64_t>(SoundBitrateFor(preset, source)));
}

int64_t FitEstimate(const Preset& preset, const MediaFile& source)
{
    const cfengine::FitChoice choice = FitChoiceFor(preset, source);
    return choice.fits ? choice.expectedBytes : preset.FitBytes();
}

void Append(std::vector<std::string>& to, const std::vector<std::string>& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

std::string Kilobits(double bitsPerSecond) { return DecimalText(bitsPerSecond / 1000.0) + "k"; }

// Whether the arguments for this source carry the video's options ("-vn" else).
bool WritesVideo(const Preset& p, const MediaFile& source)
{
    return !p.soundOnly && !(p.videoNeedsPicture && !source.hasVideo);
}

// The frame a device preset holds the picture in: its size and whether it is shown at 16:9
// (else 4:3). False for a preset without one.
bool DeviceFrame(const Preset& p, const MediaFile& source, uint32_t& width, uint32_t& height, bool& wide)
{
    switch (p.frame) {
    case FrameRule::Scaled:
    case FrameRule::Fixed:
        if (p.width == 0 || p.height == 0)
            return false;
        wide = p.frame == FrameRule::Scaled && IsWide(source);
        width = p.width;
        height = wide ? WideHeight(p.width) : p.height;
        return true;
    case FrameRule::DiscAspect:
        // The disc's frame, which its -target writes.
        wide = IsWide(source);
        width = 720;
        height = p.target.compare(0, 4, "pal-") == 0 ? 576 : 480;
        return true;
    default: return false;
    }
}

// A size inside the frame, to even pixels.
uint32_t EvenWithin(double size, uint32_t frame)
{
    const long even = 2 * std::lround(size / 2.0);
    return static_cast<uint32_t>(std::clamp<long>(even, 2, static_cast<long>(frame)));
}

// The size an upright or anamorphic picture is scaled to inside the device's frame
// (width x height), shown at its own shape with bars beside or above it; false when the
// picture's shape is the frame's. A landscape source of square pixels keeps the frame it
// has always been given.
bool FitInFrame(const Preset& p, const MediaFile& source, uint32_t& innerWidth, uint32_t& innerHeight,
                uint32_t& width, uint32_t& height)
{
    bool wide = false;
    if (!DeviceFrame(p, source, width, height, wide))
        return false;
    const ShownSize shown = DisplaySize(source);
    int turnedWidth = 0, turnedHeight = 0;
    TurnedFrame(source, turnedWidth, turnedHeight);
    if (!(shown.width > 0 && shown.height > 0) || turnedWidth <= 0)
        return false;
    const bool squarePixels = std::fabs(shown.width / turnedWidth - 1.0) < 0.01;
    if (squarePixels && shown.height <= shown.width)
        return false;
    const double aspect = wide ? 16.0 / 9.0 : 4.0 / 3.0;
    const double shape = shown.width / shown.height;
    if (std::fabs(shape / aspect - 1.0) < 0.02)
        return false;
    innerWidth = shape < aspect ? EvenWithin(width * shape / aspect, width) : width;
    innerHeight = shape < aspect ? height : EvenWithin(height * aspect / shape, height);
    return true;
}

// The filter that fits the picture in the device's frame (see FitInFrame); empty when none.
std::string FitInFrameFilter(const Preset& p, const MediaFile& source)
{
    uint32_t innerWidth = 0, innerHeight = 0, width = 0, height = 0;
    if (!FitInFrame(p, source, innerWidth, innerHeight, width, height))
        return {};
    return FormatText("scale=%u:%u,pad=%u:%u:(ow-iw)/2:(oh-ih)/2,setsar=1", innerWidth, innerHeight, width, height);
}

// Whether the preset's own options filter the picture, beyond the frame rule's scaling.
bool OwnFilters(const Preset& p)
{
    for (const auto* words : {&p.videoOptions, &p.rateOptions, &p.options})
        for (const std::string& word : *words)
            if (word == "-vf" || word == "-lavfi" || word.rfind("-filter", 0) == 0)
                return true;
    return false;
}

// Whether the preset fits the picture into a device frame, and the size its scaling gives
// the picture (inside any bars) when that is smaller than the turned frame and nothing of
// the preset's own filters the picture before the scaling.
PictureScale Scaling(const Preset& p, const MediaFile& source)
{
    PictureScale scale;
    uint32_t innerWidth = 0, innerHeight = 0, frameWidth = 0, frameHeight = 0;
    scale.reframed = FitInFrame(p, source, innerWidth, innerHeight, frameWidth, frameHeight);
    int width = static_cast<int>(innerWidth), height = static_cast<int>(innerHeight);
    if (!scale.reframed && !OutputFrame(p, source, width, height))
        return scale;
    int turnedWidth = 0, turnedHeight = 0;
    TurnedFrame(source, turnedWidth, turnedHeight);
    if (width <= turnedWidth && height <= turnedHeight && width * height < turnedWidth * turnedHeight &&
        !OwnFilters(p)) {
        scale.width = width;
        scale.height = height;
    }
    return scale;
}

// The options of the frame rule that come before the others.
void FrameWords(const Preset& p, const MediaFile& source, std::vector<std::string>& out)
{
    uint32_t width = 0, height = 0;
    bool wide = false;
    switch (p.frame) {
    case FrameRule::Scaled:
    case FrameRule::Fixed:
        if (DeviceFrame(p, source, width, height, wide))
            out.insert(out.end(), {"-s", FormatText("%ux%u", width, height), "-aspect", wide ? "16:9" : "4:3"});
        break;
    case FrameRule::Size: out.insert(out.end(), {"-s", FormatText("%ux%u", p.width, p.height)}); break;
    case FrameRule::AtMost1080: {
        int turnedWidth = 0, turnedHeight = 0;
        TurnedFrame(source, turnedWidth, turnedHeight);
        out.insert(out.end(), {"-vf", turnedHeight > turnedWidth ? kAtMost1080UprightFilter : kAtMost1080Filter});
        break;
    }
    case FrameRule::MaxHeight: out.insert(out.end(), {"-vf", MaxHeightFilter(p.height)}); break;
    case FrameRule::None:
    case FrameRule::DiscAspect: break;
    }
}

// The preset's own picture options, with the filter that fits the picture in the device's
// frame: joined to the preset's own -vf (after it), else written as one.
void VideoOptionWords(const Preset& p, const MediaFile& source, std::vector<std::string>& out)
{
    const std::string fit = FitInFrameFilter(p, source);
    std::vector<std::string> options = p.videoOptions;
    if (!fit.empty()) {
        auto vf = std::find_if(options.begin(), options.end(),
                               [](const std::string& word) { return word == "-vf" || word == "-filter:v"; });
        if (vf != options.end() && vf + 1 != options.end())
            *(vf + 1) += "," + fit;
        else
            out.insert(out.end(), {"-vf", fit});
    }
    Append(out, options);
}

void RateWords(const Preset& p, std::vector<std::string>& out)
{
    switch (p.rate.kind) {
    case RateKind::Bitrate:
        if (p.spelling == Spelling::Classic)
            out.insert(out.end(), {"-vb", FormatText("%.0f", static_cast<double>(p.VideoBitrate()))});
        else
            out.insert(out.end(), {"-b:v", Kilobits(p.rate.value)});
        break;
    case RateKind::Quality: {
        out.insert(out.end(), {cfengine::QualityOption(p.videoCodec), DecimalText(p.rate.value)});
        const cfengine::VideoCodecFacts* codec = cfengine::VideoCodec(p.videoCodec);
        if (codec && codec->crfNeedsZeroBitrate)
            out.insert(out.end(), {"-b:v", "0"});
        break;
    }
    case RateKind::Encoder:
    case RateKind::FitSize: break;
    }
}

// The sound's quality, rate and channels, or none: spelled alike in both spellings.
void SoundFormWords(const Preset& p, std::vector<std::string>& out)
{
    if (p.audioQuality >= 0)
        out.insert(out.end(), {"-q:a", DecimalText(p.audioQuality)});
    if (p.sampleRate != 0)
        out.insert(out.end(), {"-ar", FormatText("%u", p.sampleRate)});
    if (p.channels > 0)
        out.insert(out.end(), {"-ac", FormatText("%d", p.channels)});
    if (p.noSound)
        out.push_back("-an");
}

// The built-ins' words: -f, rate, frame rate, codecs, sound, as they have always been.
void ClassicWords(const Preset& p, bool picture, std::vector<std::string>& out)
{
    if (!p.target.empty()) {
        out.insert(out.end(), {"-target", p.target});
        return;
    }
    if (!p.format.empty())
        out.insert(out.end(), {"-f", p.format});
    if (picture) {
        RateWords(p, out);
        if (p.frameRate > 0)
            out.insert(out.end(), {"-r", FormatText("%f", static_cast<double>(p.frameRate))});
        if (!p.videoCodec.empty())
            out.insert(out.end(), {"-vcodec", p.videoCodec});
    }
    if (!p.audioCodec.empty()) {
        out.insert(out.end(), {"-acodec", p.audioCodec});
        if (p.audioCodec == "aac")
            out.insert(out.end(), {"-strict", "experimental"});
    }
    if (p.audioBitrate > 0)
        out.insert(out.end(), {"-ab", FormatText("%.0f", static_cast<double>(p.audioBitrate))});
    SoundFormWords(p, out);
}

void ModernSoundWords(const Preset& p, std::vector<std::string>& out)
{
    if (!p.audioCodec.empty())
        out.insert(out.end(), {"-c:a", p.audioCodec});
    if (p.audioBitrate > 0)
        out.insert(out.end(), {"-b:a", Kilobits(p.audioBitrate)});
    SoundFormWords(p, out);
}

}  // namespace

std::string Preset::FitProblem(const MediaFile& source) const
{
    if (size != SizeRule::FitSize || SourceSeconds(source) <= 0)
        return {};
    const cfengine::FitChoice choice = FitChoiceFor(*this, source);
    return choice.fits ? std::string() : choice.reason;
}

void TurnedFrame(const MediaFile& source, int& width, int& height)
{
    width = source.width;
    height = source.height;
    for (const MediaStream& stream : source.contents.streams)
        if (stream.kind == MediaStream::Kind::Video) {
            if (stream.displayWidth > 0 && stream.displayHeight > 0) {
                width = stream.displayWidth;
                height = stream.displayHeight;
            }
            return;
        }
}

ShownSize DisplaySize(const MediaFile& source)
{
    int width = 0, height = 0;
    TurnedFrame(source, width, height);
    double pixelAspect = 1.0;
    for (const MediaStream& stream : source.contents.streams)
        if (stream.kind == MediaStream::Kind::Video) {
            if (stream.pixelAspect > 0)
                pixelAspect = static_cast<double>(stream.pixelAspect);
            break;
        }
    return {static_cast<double>(width) * pixelAspect, static_cast<double>(height)};
}

bool IsWide(const MediaFile& source)
{
    const ShownSize shown = DisplaySize(source);
    const float ratio = static_cast<float>(shown.width / shown.height);
    return ratio > 1.5556;
}

uint32_t WideHeight(uint32_t frameWidth)
{
    uint32_t derived = (frameWidth * 9u) >> 4;
    if (derived & 1u)
        derived += 1;
    return derived;
}

void FrameAtMost1080(int width, int height, int& outWidth, int& outHeight)
{
    outWidth = width;
    outHeight = height;
    if (width <= 0 || height <= 0)
        return;
    const int longSide = std::max(width, height);
    const int shortSide = std::min(width, height);
    if (longSide > 1920 || shortSide > 1080) {
        const double scale = std::min(1920.0 / longSide, 1080.0 / shortSide);
        outWidth = static_cast<int>(width * scale);
        outHeight = static_cast<int>(height * scale);
    }
    outWidth &= ~1;
    outHeight &= ~1;
}

std::string DecimalText(double value)
{
    std::string text = FormatText("%.3f", value);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.')
        text.pop_back();
    return text;
}

const char* const kAtMost1080Filter =
    "scale=w='min(1920,iw)':h='min(1080,ih)':force_original_aspect_ratio=decrease:force_divisible_by=2";
const char* const kAtMost1080UprightFilter =
    "scale=w='min(1080,iw)':h='min(1920,ih)':force_original_aspect_ratio=decrease:force_divisible_by=2";

std::string MaxHeightFilter(uint32_t height)
{
    return "scale=-2:'min(" + std::to_string(height) + ",ih)'";
}

float Preset::VideoBitrate() const
{
    return rate.kind == RateKind::Bitrate ? static_cast<float>(rate.value) : 0.0f;
}

double Preset::BitsPerPixel() const
{
    return rate.kind == RateKind::Quality ? cfengine::BitsPerPixelAt(videoCodec, rate.value) : 0.0;
}

int64_t Preset::FitBytes() const
{
    return rate.kind == RateKind::FitSize ? static_cast<int64_t>(rate.value) : 0;
}

float Preset::EstimatedAudioBitrate() const
{
    if (audioBitrate > 0 || noSound || !target.empty())
        return noSound ? 0.0f : audioBitrate;
    return static_cast<float>(cfengine::AssumedSoundBitrate(audioCodec, audioQuality));
}

std::vector<std::string> Preset::Arguments(const MediaFile& source, const StreamChoice& streams) const
{
    std::vector<std::string> out;
    const bool picture = WritesVideo(*this, source);
    if (!picture) {
        out.push_back("-vn");
    } else {
        const size_t pictureWords = out.size();
        FrameWords(*this, source, out);
        if (spelling == Spelling::Modern) {
            if (!videoCodec.empty())
                out.insert(out.end(), {"-c:v", videoCodec});
            if (frameRate > 0)
                out.insert(out.end(), {"-r", DecimalText(frameRate)});
        }
        VideoOptionWords(*this, source, out);
        if (spelling == Spelling::Modern)
            RateWords(*this, out);
        Append(out, rateOptions);
        // Deinterlacing and tone-mapping come before the subtitles are drawn in.
        PrependFilters({BurnInFilter(source, streams)}, pictureWords, out);
        PictureWords(target, videoCodec, spelling == Spelling::Modern, source, Scaling(*this, source), pictureWords,
                     out);
    }
    if (spelling == Spelling::Classic) {
        ClassicWords(*this, picture, out);
    } else {
        ModernSoundWords(*this, out);
        if (!target.empty())
            out.insert(out.end(), {"-target", target});
        if (!format.empty())
            out.insert(out.end(), {"-f", format});
    }
    Append(out, options);
    if (rate.kind == RateKind::FitSize)
        out.insert(out.end(), {"-fit_size", std::to_string(FitBytes())});
    if (loudness < 0)
        out.insert(out.end(), {"-loudness_target", DecimalText(loudness)});
    if (frame == FrameRule::DiscAspect) {
        out.push_back("-aspect");
        out.push_back(IsWide(source) ? "16:9" : "4:3");
    }
    Append(out, StreamWords(*this, source, streams, picture));
    return out;
}

std::string Preset::OptionText(const MediaFile& source, const StreamChoice& streams) const
{
    std::string text;
    for (const std::string& argument : Arguments(source, streams))
        text += argument + " ";
    return text;
}

int64_t Preset::EstimateOutputSize(const MediaFile& source) const
{
    switch (size) {
    case SizeRule::Bitrates: return BitrateEstimate(*this, source);
    case SizeRule::Quality: return QualityEstimate(*this, source);
    case SizeRule::Lossless: return LosslessEstimate(source);
    case SizeRule::FitSize: return FitEstimate(*this, source);
    }
    return 0;
}

int64_t Preset::EstimateForLength(float durationSeconds) const
{
    double bytes = (static_cast<double>(VideoBitrate()) + static_cast<double>(EstimatedAudioBitrate()));
    bytes = bytes * 1.1 * static_cast<double>(durationSeconds) * 0.125;
    return ByteCount(bytes);
}

}  // namespace profiles

namespace profiles {

bool OutputFrame(const Preset& preset, const MediaFile& source, int& width, int& height)
{
    width = height = 0;
    if (!WritesVideo(preset, source) || !source.hasVideo)
        return false;
    uint32_t frameWidth = 0, frameHeight = 0;
    bool wide = false;
    if (DeviceFrame(preset, source, frameWidth, frameHeight, wide)) {
        width = static_cast<int>(frameWidth);
        height = static_cast<int>(frameHeight);
        return true;
    }
    int turnedWidth = 0, turnedHeight = 0;
    TurnedFrame(source, turnedWidth, turnedHeight);
    if (preset.frame == FrameRule::Size && preset.width > 0 && preset.height > 0) {
        width = static_cast<int>(preset.width);
        height = static_cast<int>(preset.height);
        return true;
    }
    if (turnedWidth <= 0 || turnedHeight <= 0)
        return false;
    switch (preset.frame) {
    case FrameRule::AtMost1080: FrameAtMost1080(turnedWidth, turnedHeight, width, height); break;
    case FrameRule::MaxHeight:
        height = std::min(turnedHeight, static_cast<int>(preset.height));
        width = height == turnedHeight
                    ? turnedWidth
                    : 2 * static_cast<int>(std::lround(static_cast<double>(turnedWidth) * height / turnedHeight / 2.0));
        break;
    default:
        width = turnedWidth;
        height = turnedHeight;
    }
    return true;
}

}  // namespace profiles
