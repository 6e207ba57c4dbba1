// Feeds arbitrary bytes to the preset file reader. Whatever the file holds, reading ends;
// a preset it accepts has only checked options, and writing it out reads back the same.
#include <QByteArray>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "profiles/PresetFile.h"
#include "profiles/FilterGraph.h"
#include "profiles/PresetOptions.h"
#include "sources/MediaFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    std::vector<profiles::GraphFilter> filters;
    std::string reason;
    profiles::SplitFilterGraph(text.toStdString(), filters, reason);

    profiles::Preset preset;
    if (!profiles::ReadPresetText(text, preset).ok)
        return 0;
    MediaFile picture, wide, song;
    picture.hasVideo = wide.hasVideo = true;
    picture.width = 640;
    picture.height = 480;
    wide.width = 1920;
    wide.height = 1080;
    song.hasAudio = true;
    for (const MediaFile* source : {&picture, &wide, &song}) {
        // Whatever a source gets passes the checks once more.
        std::vector<profiles::PresetOption> options;
        if (!profiles::ParsePresetOptions(preset.Arguments(*source), options, reason))
            std::abort();
    }
    profiles::Preset again;
    if (!profiles::ReadPresetText(profiles::PresetFileText(preset), again).ok)
        std::abort();
    for (const MediaFile* source : {&picture, &wide, &song})
        if (again.Arguments(*source) != preset.Arguments(*source) || again.name != preset.name ||
            again.extension != preset.extension)
            std::abort();
    return 0;
}
