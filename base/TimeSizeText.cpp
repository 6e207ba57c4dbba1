/*
 * Both functions pick a pattern by the value's range and leave the rendering to FormatText.
 */
#include "base/TimeSizeText.h"

#include "base/TextFormat.h"

std::string FormatSeconds(int32_t s)
{
    // Hours are neither padded nor capped: 90061 gives "25:01:01".
    if (s < 60)
        return FormatText("00:00:%.2d", s);
    else if (s < 3600)
        return FormatText("00:%.2d:%.2d", s / 60, s % 60);
    else
        return FormatText("%d:%.2d:%.2d", s / 3600, (s % 3600) / 60, (s % 3600) % 60);
}

std::string FormatByteSize(int64_t n)
{
    // The limits are exclusive, so exactly one unit stays in the smaller one: 1024 gives "1024
    // bytes", 1536 gives "1.5 KB".
    if (n < 0)
        return FormatText("%d bytes", static_cast<int32_t>(n));
    else if (n > 1073741824)
        return FormatText("%.1f GB", static_cast<double>(n) / 1073741824.0);
    else if (n > 1048576)
        return FormatText("%.1f MB", static_cast<double>(n) / 1048576.0);
    else if (n > 1024)
        return FormatText("%.1f KB", static_cast<double>(n) / 1024.0);
    else
        return FormatText("%d bytes", static_cast<int32_t>(n));
}
