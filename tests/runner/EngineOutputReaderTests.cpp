// The one reader of the engine's standard error, against a table of what engines say.
#include <gtest/gtest.h>

#include <csignal>

#include "conversion/EngineOutputReader.h"

namespace {

using Kind = EngineOutcome::Kind;

// Only the field that goes with the kind is filled in; `signal` keeps its default here, as
// `exitStatus` does in Signaled. A signal that the engine catches itself is therefore written as
// Exited(128 + n), and Signaled is for an end it could not catch.
platform::ProcessEnd Exited(int status)
{
    platform::ProcessEnd end;
    end.kind = platform::ProcessEnd::Kind::Exited;
    end.exitStatus = status;
    return end;
}

platform::ProcessEnd Signaled(int signal)
{
    platform::ProcessEnd end;
    end.kind = platform::ProcessEnd::Kind::Signaled;
    end.signal = signal;
    return end;
}

// Events are flattened to strings so that one vector comparison checks their kind, order, text and
// number together.
struct Read {
    std::vector<std::string> events;  // "progress DONE/TOTAL", "warning TEXT", "error TEXT"
    EngineOutcome outcome;
};

// Feeds `output` in pieces of `piece` bytes, as a pipe may hand it over.
Read ReadAll(const std::string& output, const platform::ProcessEnd& end, size_t piece)
{
    Read read;
    // The callback writes into `read` by reference, and both live in this one call. The events are
    // complete only after Finish, because a last line without a line end can't be known to be
    // whole before that.
    EngineOutputReader reader([&](const EngineEvent& event) {
        char text[64];
        switch (event.kind) {
        case EngineEvent::Kind::Progress:
            // Three decimals keep the engine's milliseconds and spare the table a comparison of
            // doubles: 400/3000 ms becomes "progress 0.400/3.000".
            std::snprintf(text, sizeof text, "progress %.3f/%.3f", event.doneSeconds, event.totalSeconds);
            read.events.push_back(text);
            break;
        case EngineEvent::Kind::Warning: read.events.push_back("warning " + event.text); break;
        case EngineEvent::Kind::Error: read.events.push_back("error " + event.text); break;
        }
    });
    // substr shortens the last piece to what is left, so `piece` need not divide the length. It
    // must not be 0, or `at` would never advance.
    for (size_t at = 0; at < output.size(); at += piece)
        reader.Feed(std::string_view(output).substr(at, piece));
    read.outcome = reader.Finish(end);
    return read;
}

}  // namespace

TEST(EngineOutputReaderTest, TurnsEngineOutputIntoEventsAndAnOutcome)
{
    // Noise with both kinds of line end. The status line ends in a carriage return alone, so a
    // cfengine line put right after it is found only if the reader takes '\r' as the end of a line
    // too.
    const std::string ffmpegLog = "Input #0, mov,mp4, from 'a.mp4':\n  Duration: 00:00:03.00, start: 0\n"
                                  "frame=   10 fps=0.0 q=2.0 size=  12kB time=00:00:00.40 bitrate=1.0kbits/s\r";
    // `what` shows up in the failure message. An empty `reason` or `warning` is an expectation
    // too: the outcome must then carry none.
    struct Case {
        const char* what;
        std::string output;
        platform::ProcessEnd end;
        std::vector<std::string> events;
        Kind kind;
        std::string reason;
        std::string warning;
    };
    // The exit status picks the kind and the error line gives the reason: 0 is Converted, 3
    // OutputTaken, 5 NoFfmpeg, 128 + SIGTERM Stopped, and 1, 2 and 4 are Failed. A failure without
    // an error line gets the fixed sentence, and a warning reaches the outcome only when the
    // conversion succeeded, though its event is sent either way.
    const Case cases[] = {
        {"progress, then done", ffmpegLog + "cfengine: progress: 400/3000 ms\n" + ffmpegLog +
             "cfengine: progress: 3000/3000 ms\ncfengine: wrote /o/a.mp4 (1234 bytes)\n",
         Exited(0), {"progress 0.400/3.000", "progress 3.000/3.000"}, Kind::Converted, "", ""},
        {"unknown length", "cfengine: progress: 1500/0 ms\n", Exited(0), {"progress 1.500/0.000"}, Kind::Converted, "",
         ""},
        {"a warning at the end", "cfengine: wrote /o/a.mp4 (9 bytes)\ncfengine: warning: the source ends after 1.0 s\n",
         Exited(0), {"warning the source ends after 1.0 s"}, Kind::Converted, "", "the source ends after 1.0 s"},
        {"an error line names the reason", ffmpegLog + "\ncfengine: error: input file not found: /x/a b.mp4\n", Exited(4),
         {"error input file not found: /x/a b.mp4"}, Kind::Failed, "input file not found: /x/a b.mp4", ""},
        {"bad arguments", "cfengine: error: unknown option -zz\n", Exited(2), {"error unknown option -zz"}, Kind::Failed,
         "unknown option -zz", ""},
        {"output taken", "cfengine: error: output already exists, not overwriting: /o/a.mp4\n", Exited(3),
         {"error output already exists, not overwriting: /o/a.mp4"}, Kind::OutputTaken,
         "output already exists, not overwriting: /o/a.mp4", ""},
        {"no ffmpeg", "cfengine: error: ffmpeg not found\n", Exited(5), {"error ffmpeg not found"}, Kind::NoFfmpeg,
         "ffmpeg not found", ""},
        {"a failure that says nothing", ffmpegLog, Exited(1), {}, Kind::Failed, "the engine ended without saying why", ""},
        {"a warning followed by a failure is no warning",
         "cfengine: warning: odd\ncfengine: error: the output holds only 1.0 s of the source's 3.0 s\n", Exited(1),
         {"warning odd", "error the output holds only 1.0 s of the source's 3.0 s"}, Kind::Failed,
         "the output holds only 1.0 s of the source's 3.0 s", ""},
        {"stopped by a caught signal", "cfengine: progress: 500/3000 ms\ncfengine: stopped by signal 15 (Terminated)\n",
         Exited(128 + SIGTERM), {"progress 0.500/3.000"}, Kind::Stopped, "the engine was stopped (Terminated)", ""},
        {"killed", "cfengine: progress: 500/3000 ms\n", Signaled(SIGKILL), {"progress 0.500/3.000"}, Kind::Stopped,
         "the engine was stopped from outside (Killed)", ""},
        {"the last line without its end", "cfengine: error: no space left on device", Exited(1),
         {"error no space left on device"}, Kind::Failed, "no space left on device", ""},
        {"garbage and look-alikes are passed over",
         std::string("cfengine: progress: 12/ms\ncfengine: progress: -5/10 ms\ncfengine: progress: 1/2 ms x\n") +
             "xcfengine: error: not ours\n cfengine: error: indented\ncfengine:error: no blank\n\x01\xff\x00\n" +
             "frame=1 cfengine: error: inside ffmpeg's line\r",
         Exited(1), {}, Kind::Failed, "the engine ended without saying why", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Whole, byte by byte, and in odd pieces: the same reading.
        for (size_t piece : {c.output.size() + 1, size_t{1}, size_t{7}}) {
            // Seven is shorter than the ten characters of "cfengine: ", so in that round each such
            // prefix is split between two Feed calls and must be put together again. The
            // whole-output round adds 1 to the size, which keeps the step above 0 even for empty
            // output.
            SCOPED_TRACE(piece);
            const Read read = ReadAll(c.output, c.end, piece);
            EXPECT_EQ(read.events, c.events);
            EXPECT_EQ(read.outcome.kind, c.kind);
            EXPECT_EQ(read.outcome.reason, c.reason);
            EXPECT_EQ(read.outcome.warning, c.warning);
        }
    }
}

TEST(EngineOutputReaderTest, AnEndlessLineDoesNotGrowTheReader)
{
    // Built without a callback, so what was read is checked through the reader's own getters and
    // Finish.
    EngineOutputReader reader;
    const std::string chunk(1 << 16, 'x');
    for (int i = 0; i < 64; ++i)  // 4 MiB without a line end
        reader.Feed(chunk);
    // The leading line end closes the run of x's. The progress line behind it must still be read,
    // so an overlong line costs nothing but itself.
    reader.Feed("\ncfengine: progress: 1000/2000 ms\n");
    EXPECT_DOUBLE_EQ(reader.DoneSeconds(), 1.0);
    EXPECT_DOUBLE_EQ(reader.TotalSeconds(), 2.0);
    // A long line that starts like ours is not taken as ours once cut.
    reader.Feed("cfengine: error: " + std::string(EngineOutputReader::kMaxLine, 'y') + "\n");
    // The prefix and kMaxLine y's together exceed the limit, so the line is dropped whole instead
    // of giving a shortened reason. With status 1 and no error line accepted, the outcome falls
    // back to the fixed sentence.
    EXPECT_EQ(reader.Finish(Exited(1)).reason, "the engine ended without saying why");
}
