#pragma once

#include <string>
#include <utility>
#include <vector>

namespace profiles {

// One filter of a graph as ffmpeg reads it: the filter's name (an instance name after
// "@" left out) and its options in order, each under the name of the option ffmpeg sets
// (a value given by position under the option it fills), values unquoted and unescaped.
struct GraphFilter {
    std::string name;
    std::vector<std::pair<std::string, std::string>> options;
};

// Splits a filter graph the way ffmpeg's own graph parser and filter set-up do, with
// the same libavutil functions (av_get_token for the graph, av_opt_get_key_value for
// each filter's arguments, libavfilter's option tables for values given by position).
// False, with a reason, for text ffmpeg would not read, or a filter this ffmpeg lacks.
bool SplitFilterGraph(const std::string& graph, std::vector<GraphFilter>& filters, std::string& reason);

}  // namespace profiles
