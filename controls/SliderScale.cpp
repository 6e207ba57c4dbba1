/*
 * Maps slider values to thumb pixels and back by linear interpolation along the track, with each
 * direction checking its divisor before it divides.
 */
#include "controls/SliderScale.h"

#include <algorithm>
#include <cmath>
#include <limits>

double SliderScale::PosFromX(int x) const
{
    if (trackWidth < 1)
        return 0.0;
    return lower + double(x - trackX) * (upper - lower) / trackWidth;
}

int SliderScale::XFromPos(double value) const
{
    if (value < 0.0)
        value = 0.0;
    const double span = upper - lower;
    // Written as a negation so that a NaN span is caught here too.
    if (!(span > 0.0))
        return 0;
    return Truncate((value - lower) * trackWidth / span + trackX);
}

int SliderScale::ClampToTrack(int x) const
{
    return std::clamp(x, trackX, trackX + std::max(trackWidth, 0));
}

int SliderScale::Truncate(double value)
{
    // std::clamp would pass NaN through, and converting NaN to int is undefined.
    if (std::isnan(value))
        return 0;
    constexpr double low = std::numeric_limits<int>::min();
    constexpr double high = std::numeric_limits<int>::max();
    return int(std::trunc(std::clamp(value, low, high)));
}
