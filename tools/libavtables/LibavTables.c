/* Writes, from this machine's libavfilter and libavformat, the two tables the preset check
 * needs of them, so that the programs need not load those libraries (libavfilter brings
 * libavcodec and every codec library with it, some 33 MB):
 *   - each filter: whether it takes options, and the options a value given by position
 *     fills, in order (as the filter's set-up reads them: named constants and aliases of
 *     one field passed over);
 *   - each muxer with its file extensions, in the order ffmpeg tries them when it guesses
 *     the format from an output's name.
 * Usage: libav_tables OUTPUT_HEADER */
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <stdio.h>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    FILE* out = fopen(argv[1], "w");
    if (!out)
        return 1;
    fprintf(out, "// Made by tools/libavtables from libavfilter %s and libavformat %s; not edited.\n",
            AV_STRINGIFY(LIBAVFILTER_VERSION), AV_STRINGIFY(LIBAVFORMAT_VERSION));
    fprintf(out, "#pragma once\n\nnamespace profiles::libav {\n\n");
    fprintf(out, "struct FilterOptions {\n    const char* name;\n    bool takesOptions;\n"
                 "    const char* positional;  // separated by blanks\n};\n\n");
    fprintf(out, "inline constexpr FilterOptions kFilterOptions[] = {\n");
    void* at = NULL;
    const AVFilter* filter;
    while ((filter = av_filter_iterate(&at))) {
        fprintf(out, "    {\"%s\", %s, \"", filter->name, filter->priv_class ? "true" : "false");
        if (filter->priv_class) {
            const AVClass* options = filter->priv_class;
            const AVOption* option = NULL;
            int offset = -1, first = 1;
            while ((option = av_opt_next(&options, option))) {
                if (option->type == AV_OPT_TYPE_CONST || option->offset == offset)
                    continue;
                offset = option->offset;
                fprintf(out, "%s%s", first ? "" : " ", option->name);
                first = 0;
            }
        }
        fprintf(out, "\"},\n");
    }
    fprintf(out, "};\n\nstruct MuxerExtensions {\n    const char* name;\n    const char* extensions;  // separated by commas\n};\n\n");
    fprintf(out, "inline constexpr MuxerExtensions kMuxerExtensions[] = {\n");
    at = NULL;
    const AVOutputFormat* muxer;
    while ((muxer = av_muxer_iterate(&at)))
        if (muxer->extensions && *muxer->extensions)
            fprintf(out, "    {\"%s\", \"%s\"},\n", muxer->name, muxer->extensions);
    fprintf(out, "};\n\n}  // namespace profiles::libav\n");
    return fclose(out) == 0 ? 0 : 1;
}
