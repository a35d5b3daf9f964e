#pragma once
// The spectral compander's display record (property 64000): written on the render thread, read
// by the view. Native byte order, 36 bytes.
#include <cstdint>

struct SpectDisplayRecord {
    float outputPeak;      // engine output peak at the time of the update
    int32_t learning;      // 1 while a learning pass runs
    int32_t channels;      // 2 for a stereo engine, else 1
    int32_t bins;          // bin count below Nyquist (512)
    float thresholdPower;  // threshold as a power
    int32_t reserved;      // always 0
    int32_t logScale;      // 1 when the view shows a log frequency axis
    float sampleRate;
    uint8_t valid;  // 1 after every update, 0 once the unit is cleaned up
    uint8_t padding[3];
};
static_assert(sizeof(SpectDisplayRecord) == 36, "the view reads the record as 36 bytes");
