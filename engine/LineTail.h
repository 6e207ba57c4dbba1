// Reading ffmpeg's log as it passes: the last lines (to name the cause of a failure),
// the inputs' declared lengths, how far the output got, and a failed file end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>

namespace cfengine {

// "00:01:02.50" -> 62.5; negative when the text is no such time.
double ParseClock(const std::string& text);

class LineTail {
public:
    void Feed(const char* data, size_t n);

    // The line that names the cause: the last one that reads like an error; when that
    // is only ffmpeg's summary ("Error initializing output stream ..."), the component's
    // own message before it.
    std::string Reason();

    // Seconds, or a negative value when the log did not say.
    double InputDuration(int index);
    // The last "time=" of the stats lines: how far the output got; negative when none.
    double LastTime();
    // The bytes of video the run wrote, from its closing summary; negative when none.
    int64_t VideoBytes();
    // ffmpeg's report of a failed trailer or close; empty when there was none.
    const std::string& WriteError();

private:
    void Flush();
    void ReadTimes(const std::string& line);

    std::string current_;
    std::deque<std::string> lines_;
    std::string writeError_;
    int currentInput_ = -1;
    std::map<int, double> durations_;
    double lastTime_ = -1;
    int64_t videoBytes_ = -1;
};

}  // namespace cfengine
