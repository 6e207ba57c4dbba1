#pragma once

// The mapping between a slider's value and the x of its thumb centre, in client pixels.
// Kept apart from the widget so that it can be checked without a display.
struct SliderScale {
    int trackX = 0;
    int trackWidth = 0;
    double lower = 0.0;
    double upper = 100.0;

    // lower + (x - trackX) * (upper - lower) / trackWidth; 0.0 for a track narrower than 1.
    double PosFromX(int x) const;
    // The truncated thumb centre of `value`; a negative value counts as 0.0 (not as the
    // lower bound), and an empty or inverted range puts every value at 0.
    int XFromPos(double value) const;
    // x held within [trackX, trackX + trackWidth].
    int ClampToTrack(int x) const;

    // Truncation towards zero that saturates at the int limits and maps NaN to 0, so
    // that an owner's out-of-range value can never make the conversion undefined.
    static int Truncate(double value);
};
