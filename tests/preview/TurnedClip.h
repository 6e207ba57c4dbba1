// Clips stored lying on their side with a display rotation, as phones write them: the
// stored picture is blue with a red band down its left edge, so where the band shows
// tells which way the picture was turned.
#pragma once

#include <gtest/gtest.h>
#include <string>

#include "support/TestSupport.h"

namespace testsupport {

// One way of storing a picture shown 180 wide and 320 high.
struct TurnedClip {
    const char* what;
    const char* rotate;  // the "rotate" tag this ffmpeg turns into the display matrix
    const char* size;    // of the stored frames
    const char* sar;     // their pixels' shape
    bool bandOnTop;      // where the viewer sees the band: at the top, else at the bottom
};

// Shown turned a quarter clockwise (band on top) or anticlockwise (band at the bottom),
// one of them stored in wide pixels: 240x180 at 4:3 is shown as 320x180 before turning.
inline const TurnedClip kTurnedClips[] = {
    {"turned clockwise", "270", "320x180", "1", true},
    {"turned anticlockwise", "90", "320x180", "1", false},
    {"turned clockwise, in wide pixels", "270", "240x180", "4/3", true},
};

// Writes `clip` at `path` (an MP4), after checking that the file carries a display matrix.
inline void MakeTurnedClip(const std::string& path, const TurnedClip& clip)
{
    const std::string lying = path + ".lying.mp4";
    RunFfmpeg({"-f", "lavfi", "-i", std::string("color=c=blue:r=25:d=1:s=") + clip.size, "-vf",
               std::string("drawbox=x=0:y=0:w=iw/8:h=ih:color=red:t=fill,setsar=") + clip.sar + ",format=yuv420p",
               "-c:v", "libx264", "-preset", "ultrafast", "-g", "1", lying});
    RunFfmpeg({"-i", lying, "-metadata:s:v:0", std::string("rotate=") + clip.rotate, "-c", "copy", path});
    const ProgramResult probe = RunProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                            "stream_side_data=side_data_type,rotation", "-of", "compact", path});
    ASSERT_EQ(probe.exitCode, 0) << probe.err;
    ASSERT_NE(probe.out.find("Display Matrix"), std::string::npos) << probe.out;
}

}  // namespace testsupport
