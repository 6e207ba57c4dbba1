/*
 * Cuts ffmpeg's log into lines and keeps what the engine asks about later. Feed gathers bytes in
 * current_, and Flush takes each finished line: it reads lengths and times from it, notes a failed
 * file end and stores it among the last 40. The getters flush first, so an unterminated last line
 * counts too. Reason then searches the stored lines backwards for the cause of a failure.
 */
#include "LineTail.h"

#include <cmath>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace cfengine {

namespace {

bool LooksLikeError(const std::string& line)
{
    // These are matched as substrings of the lower-cased line, so a key with a capital letter
    // would never match.
    static const char* const keys[] = {"error", "invalid", "not valid", "failed", "no such",
                                       "denied", "no space", "too large", "unknown",
                                       "not supported", "unsupported", "could not", "cannot",
                                       "can't", "unable", "not found", "does not contain",
                                       "empty", "matches no streams", "not currently"};
    std::string lower = line;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* k : keys)
        if (lower.find(k) != std::string::npos)
            return true;
    return false;
}

bool IsSummary(const std::string& line)
{
    // Each count is the length of the text beside it, 32 for the first, and must change with it,
    // or the prefix comparison fails.
    return line.compare(0, 32, "Error initializing output stream") == 0 ||
           line.compare(0, 22, "Could not write header") == 0 ||
           line.compare(0, 27, "Error while opening encoder") == 0;
}

// "[h263 @ 0x55cf...] The specified..." -> "h263: The specified..."
std::string WithoutContext(const std::string& line)
{
    if (line.size() > 2 && line[0] == '[') {
        const auto at = line.find(" @ 0x");
        const auto close = line.find("] ");
        if (at != std::string::npos && close != std::string::npos && at < close)
            return line.substr(1, at - 1) + ": " + line.substr(close + 2);
    }
    return line;
}

}  // namespace

double ParseClock(const std::string& text)
{
    int h = 0, m = 0;
    double sec = 0;
    char tail = 0;
    // Three conversions are enough, so text after the seconds does no harm. "N/A" converts nothing
    // and gives -1, as does a time with a leading minus.
    if (text.empty() || text[0] == '-' || std::sscanf(text.c_str(), "%d:%d:%lf%c", &h, &m, &sec, &tail) < 3)
        return -1;
    return h * 3600.0 + m * 60.0 + sec;
}

void LineTail::Feed(const char* data, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const char c = data[i];
        // ffmpeg ends its repeated stats line with a carriage return, so that closes a line as
        // well. Bytes past the first 1000 of a line are dropped until it ends.
        if (c == '\n' || c == '\r')
            Flush();
        else if (current_.size() < 1000)
            current_ += c;
    }
}

std::string LineTail::Reason()
{
    Flush();
    std::vector<std::string> lines;
    // Stats and closing lines come after the real message and would otherwise hide it when the
    // last line has to serve as the reason.
    for (const std::string& l : lines_)
        if (l.compare(0, 6, "frame=") != 0 && l.compare(0, 5, "size=") != 0 && l.compare(0, 6, "video:") != 0 &&
            l != "Conversion failed!" && l.find("Exiting normally") == std::string::npos)
            lines.push_back(l);
    if (lines.empty())
        return {};
    for (size_t i = lines.size(); i-- > 0;) {
        if (!LooksLikeError(lines[i]))
            continue;
        if (IsSummary(lines[i])) {
            // Looks at up to six lines above the summary, nearest first: for a summary at index 9,
            // indexes 8 down to 3. If none comes from a component, the summary itself is returned.
            for (size_t j = i; j-- > 0 && i - j <= 6;)
                if (lines[j].size() > 1 && lines[j][0] == '[' && lines[j].find(" @ 0x") != std::string::npos)
                    return WithoutContext(lines[j]);
        }
        return WithoutContext(lines[i]);
    }
    return WithoutContext(lines.back());
}

double LineTail::InputDuration(int index)
{
    Flush();
    const auto it = durations_.find(index);
    // -1 stands both for an input not seen and for one whose length was logged as "N/A", since
    // ParseClock's result is stored as it is.
    return it == durations_.end() ? -1 : it->second;
}

double LineTail::LastTime()
{
    Flush();
    return lastTime_;
}

int64_t LineTail::VideoBytes()
{
    Flush();
    return videoBytes_;
}

const std::string& LineTail::WriteError()
{
    Flush();
    return writeError_;
}

void LineTail::Flush()
{
    // ffmpeg indents lines such as "Duration:", and the prefix tests here and in ReadTimes compare
    // from position 0, so leading blanks go first. Blank lines are not stored.
    const auto first = current_.find_first_not_of(" \t");
    if (first != std::string::npos) {
        ReadTimes(current_.substr(first));
        // ffmpeg 5.1 reports a failed trailer or close (a full disk at the end of the
        // file) but still exits with 0 unless -xerror is given, which would also stop
        // at every damaged source frame; so the engine watches for these itself.
        if (writeError_.empty() && (current_.compare(first, 21, "Error writing trailer") == 0 ||
                                    current_.compare(first, 18, "Error closing file") == 0))
            writeError_ = current_.substr(first);
        lines_.push_back(current_.substr(first));
        if (lines_.size() > 40)
            lines_.pop_front();
    }
    // Leaves nothing pending, so the flush in each getter does nothing when no new bytes came.
    current_.clear();
}

// The declared length of each input ("Input #N" ... "Duration: ...") and the last
// "time=" of the stats lines.
void LineTail::ReadTimes(const std::string& line)
{
    // A duration belongs to the latest "Input #" line, and only the first one per input counts. In
    // "Duration: 00:01:02.50, start: ..." the comma is at 21, so 11 characters from position 10
    // are parsed, giving 62.5.
    if (line.compare(0, 7, "Input #") == 0)
        currentInput_ = std::atoi(line.c_str() + 7);
    else if (line.compare(0, 10, "Duration: ") == 0 && currentInput_ >= 0 && durations_.count(currentInput_) == 0)
        durations_[currentInput_] = ParseClock(line.substr(10, line.find(',') - 10));
    // "video:388kB audio:0kB ...", in units of 1024 bytes.
    if (line.compare(0, 6, "video:") == 0 && line.find("kB", 6) != std::string::npos)
        videoBytes_ = std::llround(std::strtod(line.c_str() + 6, nullptr) * 1024);
    const auto at = line.rfind("time=");
    if (at != std::string::npos && (line.compare(0, 6, "frame=") == 0 || line.compare(0, 5, "size=") == 0)) {
        // "time=00:00:10.04 bitrate=..." yields 10.04. "time=N/A" yields -1 and leaves the earlier
        // time in place.
        const double t = ParseClock(line.substr(at + 5, line.find(' ', at) - at - 5));
        if (t >= 0)
            lastTime_ = t;
    }
}

}  // namespace cfengine
