// Interlaced and HDR10 sources through shelf, device, disc and fit-in presets, from the
// argument text clipforge-cli gives them to what ffprobe and ffmpeg's own measuring
// filters read back: progressive outputs are not combed, a disc of the source's own frame
// keeps its fields in order, 8-bit outputs are tone-mapped to BT.709 and keep the
// picture's brightness and colour, x265 and SVT-AV1 keep HDR10 in 10 bit.
#include "EngineTestSupport.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

using namespace enginetest;

namespace {

// The picture both fixtures are made of, and the SDR form the tone-mapped outputs are
// measured against.
const char* const kHdrPicture = "testsrc2=size=320x180:rate=25:duration=1";
// The same picture larger than a device's frame, so that the device presets scale it down.
const char* const kLargeHdrPicture = "testsrc2=size=1280x720:rate=25:duration=1";

// The fixtures, made once for the whole binary.
struct Fixtures {
    testsupport::TempDir dir;
    std::string interlaced, hdr, largeHdr, plain;
    Fixtures()
        : interlaced(dir / "interlaced.mp4"), hdr(dir / "hdr10.mp4"), largeHdr(dir / "hdr10-720p.mp4"),
          plain(dir / "plain.mp4")
    {
        const std::vector<std::string> sound = {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1"};
        auto withSound = [&](std::vector<std::string> args) {
            args.insert(args.begin() + 4, sound.begin(), sound.end());
            return args;
        };
        // A PAL camcorder's 576i: 50 pictures a second woven into 25 frames, top field first.
        Ffmpeg(withSound({"-f", "lavfi", "-i", "testsrc2=size=720x576:rate=50:duration=1", "-vf",
                          "tinterlace=interleave_top,setfield=tff", "-c:v", "libx264", "-preset", "ultrafast",
                          "-flags", "+ilme+ildct", "-top", "1", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest",
                          interlaced}));
        Ffmpeg(withSound({"-f", "lavfi", "-i", "testsrc2=size=720x576:rate=25:duration=1", "-c:v", "libx264",
                          "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", plain}));
        // HDR10: the SDR picture with its white at 100 cd/m2, in PQ and BT.2020, Main10.
        for (const auto& [picture, file] : {std::pair{kHdrPicture, hdr}, std::pair{kLargeHdrPicture, largeHdr}})
            Ffmpeg(withSound({"-f", "lavfi", "-i", picture, "-vf",
                              "format=gbrpf32le,zscale=tin=bt709:min=bt709:pin=bt709:rin=tv:t=smpte2084:m=bt2020nc:"
                              "p=bt2020:r=tv:npl=100,format=yuv420p10le",
                              "-c:v", "libx265", "-x265-params", "log-level=error", "-pix_fmt", "yuv420p10le",
                              "-color_primaries", "bt2020", "-color_trc", "smpte2084", "-colorspace", "bt2020nc",
                              "-c:a", "aac", "-shortest", file}));
    }
};

const Fixtures& Made()
{
    static const auto fixtures = std::make_unique<Fixtures>();
    return *fixtures;
}

// ffprobe's facts of the first picture stream, by name.
std::map<std::string, std::string> PictureFacts(const std::string& file)
{
    const auto r = testsupport::RunProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                            "stream=width,height,pix_fmt,field_order,color_transfer,color_primaries,color_space",
                                            "-of", "default=noprint_wrappers=1", file});
    std::map<std::string, std::string> facts;
    for (const std::string& line : testsupport::SplitLines(r.out))
        if (const auto eq = line.find('='); eq != std::string::npos)
            facts[line.substr(0, eq)] = line.substr(eq + 1);
    return facts;
}

// What ffmpeg's idet filter finds in each frame of a file, frame by frame (its single-frame
// counts): a combed frame shows as TFF or BFF.
struct Fields {
    int tff = -1, bff = -1, progressive = -1;
};
Fields DetectFields(const std::string& file)
{
    const auto r = testsupport::RunProgram(
        {"ffmpeg", "-hide_banner", "-nostdin", "-i", file, "-map", "0:v:0", "-vf", "idet", "-f", "null", "-"});
    std::smatch m;
    const std::regex line("Single frame detection: TFF: *([0-9]+) BFF: *([0-9]+) Progressive: *([0-9]+)");
    if (!std::regex_search(r.err, m, line))
        return {};
    return {std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3])};
}

// Mean luma and saturation of a picture's frames, as signalstats measures them in 8 bit.
struct Look {
    double luma = -1, saturation = -1;
};
Look Measure(const std::vector<std::string>& input)
{
    std::vector<std::string> argv = {"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error"};
    argv.insert(argv.end(), input.begin(), input.end());
    argv.insert(argv.end(), {"-map", "0:v:0", "-vf", "format=yuv420p,signalstats,metadata=print:file=-", "-f",
                             "null", "-"});
    const auto r = testsupport::RunProgram(argv);
    double luma = 0, saturation = 0;
    int frames = 0;
    for (const std::string& text : testsupport::SplitLines(r.out)) {
        if (text.rfind("lavfi.signalstats.YAVG=", 0) == 0) {
            luma += std::atof(text.c_str() + 23);
            ++frames;
        } else if (text.rfind("lavfi.signalstats.SATAVG=", 0) == 0) {
            saturation += std::atof(text.c_str() + 25);
        }
    }
    return frames > 0 ? Look{luma / frames, saturation / frames} : Look{};
}

enum class Expect { Progressive, KeptTopFirst, KeptBottomFirst, Sdr709, Hdr10 };

}  // namespace

TEST(Picture, InterlacedAndHdrSourcesComeOutInTheRightScanAndColour)
{
    const Fixtures& fixtures = Made();
    struct Case {
        const char* name;
        const std::string& source;
        std::vector<std::string> choice;
        Expect expect;
        const char* frame = nullptr;           // the output's WIDTHxHEIGHT, when checked
        const char* sdrPicture = kHdrPicture;  // what a tone-mapped output is measured against
    };
    const Case cases[] = {
        {"interlaced, shelf H.264", fixtures.interlaced, {"--preset", "1000"}, Expect::Progressive},
        {"interlaced, iPhone", fixtures.interlaced, {"--preset", "3"}, Expect::Progressive},
        {"interlaced, fit in 1 MB", fixtures.interlaced, {"--target-size", "1"}, Expect::Progressive},
        {"interlaced, DVD PAL", fixtures.interlaced, {"--preset", "51"}, Expect::KeptTopFirst},
        {"interlaced, DV PAL", fixtures.interlaced, {"--preset", "92"}, Expect::KeptBottomFirst},
        {"HDR10, shelf H.264", fixtures.hdr, {"--preset", "1000"}, Expect::Sdr709},
        {"HDR10, iPhone", fixtures.hdr, {"--preset", "3"}, Expect::Sdr709, "640x360"},
        // Scaled down into the device's or the disc's frame.
        {"HDR10 720p, iPhone", fixtures.largeHdr, {"--preset", "3"}, Expect::Sdr709, "640x360", kLargeHdrPicture},
        {"HDR10 720p, DVD PAL", fixtures.largeHdr, {"--preset", "51"}, Expect::Sdr709, "720x576", kLargeHdrPicture},
        {"HDR10, fit in 1 MB", fixtures.hdr, {"--target-size", "1"}, Expect::Sdr709},
        {"HDR10, shelf HEVC", fixtures.hdr, {"--preset", "1001"}, Expect::Hdr10},
        {"HDR10, shelf AV1", fixtures.hdr, {"--preset", "1002"}, Expect::Hdr10},
    };
    std::map<std::string, Look> sdrLooks;
    for (const char* picture : {kHdrPicture, kLargeHdrPicture}) {
        sdrLooks[picture] = Measure({"-f", "lavfi", "-i", picture});
        ASSERT_GT(sdrLooks[picture].saturation, 10);
    }
    testsupport::TempDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string outDir = dir / ("out" + std::to_string(n++));
        testsupport::MakeFolder(outDir);

        // The same preset leaves a progressive SDR source's picture options as they were.
        for (const std::string& word : DryRunArguments(c.choice, fixtures.plain, outDir))
            for (const char* added : {"bwdif", "fieldorder", "zscale", "ilme", "-top", "-color_trc"})
                EXPECT_EQ(word.find(added), std::string::npos) << word;

        const std::vector<std::string> args = DryRunArguments(c.choice, c.source, outDir);
        ASSERT_FALSE(args.empty());
        const EngineResult run = RunEngine(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string output = args.back();
        auto facts = PictureFacts(output);
        ASSERT_FALSE(facts["pix_fmt"].empty()) << output;
        if (c.frame)
            EXPECT_EQ(facts["width"] + "x" + facts["height"], c.frame);

        if (c.expect == Expect::Progressive || c.expect == Expect::KeptTopFirst || c.expect == Expect::KeptBottomFirst) {
            const Fields fields = DetectFields(output);
            ASSERT_GE(fields.progressive, 0);
            const int frames = fields.tff + fields.bff + fields.progressive;
            ASSERT_GT(frames, 10);
            if (c.expect == Expect::Progressive) {
                EXPECT_EQ(facts["field_order"], "progressive");
                EXPECT_LE(fields.tff + fields.bff, frames / 5);
            } else if (c.expect == Expect::KeptTopFirst) {
                EXPECT_EQ(facts["field_order"], "tt");
                EXPECT_GE(fields.tff, frames * 9 / 10);
            } else {
                EXPECT_GE(fields.bff, frames * 9 / 10);
            }
        } else if (c.expect == Expect::Sdr709) {
            EXPECT_EQ(facts["pix_fmt"], "yuv420p");
            EXPECT_EQ(facts["color_transfer"], "bt709");
            EXPECT_EQ(facts["color_primaries"], "bt709");
            EXPECT_EQ(facts["color_space"], "bt709");
            const Look& sdr = sdrLooks[c.sdrPicture];
            const Look look = Measure({"-i", output});
            // The tone-map keeps the picture about a tenth darker than its SDR original, a
            // little more or less as the encoders' threads fall; the PQ signal shown as it is
            // comes out a fifth darker and pale.
            EXPECT_NEAR(look.luma, sdr.luma, sdr.luma * 0.15);
            EXPECT_GT(look.saturation, sdr.saturation * 0.75);
        } else {
            EXPECT_EQ(facts["pix_fmt"], "yuv420p10le");
            EXPECT_EQ(facts["color_transfer"], "smpte2084");
            EXPECT_EQ(facts["color_primaries"], "bt2020");
            EXPECT_EQ(facts["color_space"], "bt2020nc");
        }
    }
}
