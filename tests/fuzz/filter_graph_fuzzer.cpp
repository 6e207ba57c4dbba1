// Builds filter graphs from the input (filter names safe and not, option names that read
// files, quotes, backslashes, labels, separators) and checks the preset check against
// ffmpeg's own reading of the same text: a graph the check accepts, once libavfilter has
// parsed it, holds no filter and sets no option that the check did not allow.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
}

#include "profiles/PresetOptions.h"

namespace {

const char* const kPieces[] = {
    // filters: allowed, and ones that read or write files or take commands
    "scale", "drawtext", "null", "volume", "format", "pad", "hflip", "anull", "aresample", "movie", "amovie",
    "metadata", "ametadata", "sendcmd", "zmq", "subtitles", "lut3d", "signalstats", "split", "select",
    // option names and values
    "text", "textfile", "fontfile", "reload", "file", "filename", "f", "w", "h", "flags", "mode", "print",
    "x.txt", "/tmp/y", "1", "320", "iw", "enable", "commands", "te", "xtfile",
    // syntax
    "=", "=", ":", ":", ",", ",", ";", "'", "'", "\\", "\\\\", "[", "]", "[a]", "[in]", " ", "@x", "''",
};

// How far the inputs got, said at the end of a run.
size_t accepted = 0;
size_t parsed = 0;

std::string GraphFrom(const uint8_t* data, size_t size)
{
    std::string graph;
    for (size_t i = 0; i < size; ++i)
        graph += kPieces[data[i] % (sizeof kPieces / sizeof *kPieces)];
    return graph;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Should the check let a file-writing filter through, it writes here, not in the tree.
    char folder[] = "/tmp/filter-graph-fuzz-XXXXXX";
    if (!::mkdtemp(folder) || ::chdir(folder) != 0)
        std::abort();
    av_log_set_level(AV_LOG_QUIET);
    std::atexit([] {
        std::fprintf(stderr, "graphs accepted: %zu, of them parsed by libavfilter: %zu\n", accepted, parsed);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64)
        return 0;
    const std::string graph = GraphFrom(data, size);
    std::vector<profiles::PresetOption> options;
    std::string reason;
    if (!profiles::ParsePresetOptions({"-vf", graph}, options, reason))
        return 0;

    // Accepted: what does ffmpeg make of it?
    ++accepted;
    AVFilterGraph* graphParsed = avfilter_graph_alloc();
    AVFilterInOut* inputs = nullptr;
    AVFilterInOut* outputs = nullptr;
    if (avfilter_graph_parse2(graphParsed, graph.c_str(), &inputs, &outputs) >= 0) {
        ++parsed;
        for (unsigned i = 0; i < graphParsed->nb_filters; ++i) {
            const AVFilterContext* filter = graphParsed->filters[i];
            const std::string name = filter->filter->name;
            if (!profiles::PresetFilterAllowed(name, ""))
                std::abort();
            char* set = nullptr;
            if (filter->priv && av_opt_serialize(filter->priv, 0, AV_OPT_SERIALIZE_SKIP_DEFAULTS, &set, '=', '\x1f') >= 0 &&
                set) {
                // key=value pairs apart by 0x1f: every key set must be one the check allows.
                const std::string text = set;
                av_free(set);
                size_t start = 0;
                while (start < text.size()) {
                    size_t end = text.find('\x1f', start);
                    if (end == std::string::npos)
                        end = text.size();
                    const std::string pair = text.substr(start, end - start);
                    const std::string key = pair.substr(0, pair.find('='));
                    if (!profiles::PresetFilterAllowed(name, key)) {
                        std::fprintf(stderr, "accepted \"%s\", but ffmpeg set %s of %s\n", graph.c_str(), key.c_str(),
                                     name.c_str());
                        std::abort();
                    }
                    start = end + 1;
                }
            }
        }
    }
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    avfilter_graph_free(&graphParsed);
    return 0;
}
