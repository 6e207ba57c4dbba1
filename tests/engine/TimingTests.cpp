// Frame timing: a fit in N bytes of a source whose frames come at varying times or
// start after the sound, and the sound in step with the pictures when an output
// lowers the frame rate.
#include "EngineTestSupport.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

using namespace enginetest;

namespace {

std::vector<std::string> Words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// The time (as stored, start offsets kept) of the first bright picture and of the end
// of the first silence; negative when there is none.
double FirstFlash(const std::string& path)
{
    const auto r = testsupport::RunProgram(
        {"ffmpeg", "-hide_banner", "-nostats", "-nostdin", "-copyts", "-i", path, "-an", "-vf",
         "signalstats,metadata=mode=print:key=lavfi.signalstats.YAVG", "-f", "null", "-"});
    std::istringstream lines(r.err);
    double time = -1;
    for (std::string line; std::getline(lines, line);) {
        if (const auto p = line.find("pts_time:"); p != std::string::npos)
            time = std::atof(line.c_str() + p + 9);
        if (const auto y = line.find("YAVG="); y != std::string::npos && std::atof(line.c_str() + y + 5) > 100)
            return time;
    }
    return -1;
}

double FirstBeep(const std::string& path)
{
    const auto r = testsupport::RunProgram({"ffmpeg", "-hide_banner", "-nostats", "-nostdin", "-copyts", "-i", path,
                                            "-vn", "-af", "silencedetect=n=-30dB:d=0.05", "-f", "null", "-"});
    const auto p = r.err.find("silence_end: ");
    return p == std::string::npos ? -1 : std::atof(r.err.c_str() + p + 13);
}

class EngineTiming : public ::testing::Test {
protected:
    void SetUp() override
    {
        engineTmp = dir / "engine-tmp";
        testsupport::MakeFolder(engineTmp);
        options.env["TMPDIR"] = engineTmp;
    }
    testsupport::TempDir dir;
    std::string engineTmp;
    LaunchOptions options;
};

// Both passes encode the same frames, so the second finds the statistics it expects
// and the file lands in the size like any other.
TEST_F(EngineTiming, FitWorksOnVaryingFrameRatesAndPicturesThatStartLate)
{
    const std::string moving = "testsrc2=size=640x360:rate=30:duration=4";
    const std::string tone = "sine=frequency=440:duration=4";
    const std::string vfr = dir / "vfr.mp4";
    // A phone in low light: every other frame missing for two seconds, the times kept.
    Ffmpeg({"-f", "lavfi", "-i", moving, "-f", "lavfi", "-i", tone, "-vf", "select='not(between(n,30,90)*mod(n,2))'",
            "-fps_mode", "vfr", "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac", vfr});
    // Pictures 21 ms after the sound, in both containers.
    std::vector<std::string> late;
    for (const char* name : {"late.mkv", "late.mp4"}) {
        late.push_back(dir / name);
        Ffmpeg({"-f", "lavfi", "-i", tone, "-itsoffset", "0.021", "-f", "lavfi", "-i",
                "testsrc2=size=640x360:rate=25:duration=4", "-map", "1:v", "-map", "0:a", "-c:v", "libx264", "-bf",
                "0", "-preset", "ultrafast", "-c:a", "aac", late.back()});
    }
    struct Case {
        const char* what;
        std::string source;
        std::vector<std::string> options;
        const char* name;
        int64_t target = 300000;
    };
    const Case cases[] = {
        {"varying frame rate into MP4", vfr, {"-vcodec", "libx264", "-acodec", "aac", "-b:a", "128k"}, "vfr-fit.mp4"},
        {"varying frame rate into Matroska, HEVC", vfr,
         {"-vcodec", "libx265", "-preset", "ultrafast", "-acodec", "aac", "-b:a", "96k"}, "vfr-fit.mkv", 150000},
        {"late pictures from Matroska into MP4", late[0], {"-vcodec", "libx264", "-acodec", "aac", "-b:a", "128k"},
         "late-mkv.mp4"},
        {"late pictures from MP4 into MP4", late[1], {"-vcodec", "libx264", "-acodec", "aac", "-b:a", "128k"},
         "late-mp4.mp4"},
        {"late pictures at a rate asked for", late[0],
         {"-vcodec", "libx264", "-r", "15", "-acodec", "aac", "-b:a", "128k"}, "late-15.mp4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int64_t target = c.target;
        const std::string out = dir / c.name;
        std::vector<std::string> args = {"-i", c.source};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {"-fit_size", std::to_string(target), out});
        const EngineResult r = RunEngine(args, options);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_LE(FileSize(out), target);
        EXPECT_GE(FileSize(out), target * 93 / 100);
        const ProbeInfo info = Probe(out);
        ASSERT_TRUE(info.ok) << info.error;
        ASSERT_NE(info.First("video"), nullptr);
        EXPECT_NEAR(info.duration, Probe(c.source).duration, 0.2);
        EXPECT_TRUE(ListFolder(engineTmp).empty()) << "pass files left";
    }
}

// A flash and a beep at the same moment of a 30 fps source are still together in the
// output of presets that lower the frame rate: within one output frame.
TEST_F(EngineTiming, LowerFrameRateKeepsTheSoundWithThePicture)
{
    const std::string source = dir / "flash.mp4";
    Ffmpeg({"-f", "lavfi", "-i",
            "color=c=black:s=320x240:r=30:d=4,format=yuv420p,geq=lum='if(between(N,30,32),235,16)':cb=128:cr=128",
            "-f", "lavfi", "-i", "aevalsrc='if(between(t,1,1.1),0.8*sin(2*PI*1000*t),0)':s=48000:d=4", "-c:v",
            "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-ac", "2", source});
    ASSERT_NEAR(FirstFlash(source), FirstBeep(source), 0.005);
    struct Case {
        const char* what;
        const char* options;
        const char* name;
        double frameRate;
    };
    const Case cases[] = {
        {"3GP at 15 fps with AMR sound",
         "-s 176x144 -aspect 4:3 -f 3gp -vb 160000 -r 15.000000 -vcodec h263 -acodec libopencore_amrnb -ab 12200 "
         "-ar 8000 -ac 1",
         "phone.3gp", 15},
        {"PAL DVD", "-target pal-dvd -ps 2000000000 -aspect 4:3", "pal.mpg", 25},
        {"NTSC DVD", "-target ntsc-dvd -ps 2000000000 -aspect 4:3", "ntsc.mpg", 30000.0 / 1001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = dir / c.name;
        std::vector<std::string> args = {"-i", source};
        for (const std::string& w : Words(c.options))
            args.push_back(w);
        args.push_back(out);
        const EngineResult r = RunEngine(args, options);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const double flash = FirstFlash(out);
        const double beep = FirstBeep(out);
        ASSERT_GT(flash, 0) << "no flash in the output";
        ASSERT_GT(beep, 0) << "no beep in the output";
        EXPECT_LE(std::fabs(flash - beep), 1 / c.frameRate) << "picture " << flash << " s, sound " << beep << " s";
    }
}

}  // namespace
