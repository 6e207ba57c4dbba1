/*
 * Works out how much of the first input is converted: CutOf adds up the skips and keeps the
 * tightest limit, and CutSeconds holds that against the input's length.
 */
#include "Cut.h"

#include "LineTail.h"

#include <algorithm>
#include <cstdlib>

namespace cfengine {

double TimeValue(const std::string& text)
{
    if (text.find(':') != std::string::npos)
        return ParseClock(text);
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The number must fill the whole text: "12x" and an empty text both give -1.
    return end != text.c_str() && *end == '\0' ? v : -1;
}

Cut CutOf(const CommandLine& cmd)
{
    Cut cut;
    const auto& out = cmd.outputOptions;
    const auto& in = cmd.inputs.at(0).options;
    for (const auto* list : {&in, &out})
        if (auto ss = LastValue(*list, {"ss"}); ss && TimeValue(*ss) > 0)
            cut.start += TimeValue(*ss);
    // A negative length means no limit yet; std::min alone would keep the -1.
    const auto keep = [&](double seconds) { cut.length = cut.length < 0 ? seconds : std::min(cut.length, seconds); };
    for (const auto* list : {&in, &out})
        if (auto t = LastValue(*list, {"t"}); t && TimeValue(*t) > 0)
            keep(TimeValue(*t));
    if (auto to = LastValue(out, {"to"}); to && TimeValue(*to) > 0)
        keep(std::max(0.0, TimeValue(*to) - cut.start));
    return cut;
}

double CutSeconds(const Cut& cut, double declared)
{
    if (declared <= 0)
        return std::max(0.0, cut.length);
    // With 60 declared, a start of 50 and a length of 20, 10 seconds remain.
    const double rest = std::max(0.0, declared - cut.start);
    return cut.length < 0 ? rest : std::min(rest, cut.length);
}

}  // namespace cfengine
