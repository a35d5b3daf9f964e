#pragma once
// The output meters of an RTAS process: the render keeps each channel's peak, the host's meter query reads
// and holds it (decaying) and reports clips.
#include <cstdint>

class CProcess;

class ShellMeters {
public:
    static constexpr int kMaxMeters = 48;
    // After a render: the peak of each output channel so far.
    void collect(float* const* outputs, int32_t channels, int32_t frames);
    // The host's query: up to `channels` meter values and clip flags; returns how many were written.
    int32_t read(CProcess& process, int32_t channels, int32_t* values, int32_t* clips);
    // A peak measured elsewhere, as if a render had seen it.
    void setPeak(int32_t channel, float peak) {
        if (channel >= 0 && channel < kMaxMeters) currentPeak[channel] = peak;
    }

private:
    float currentPeak[kMaxMeters] = {};
    float heldPeak[kMaxMeters] = {};
};
