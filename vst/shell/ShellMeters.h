#pragma once
// The output meters an RTAS process answers from: the render keeps each channel's peak, the host's meter
// query reads and clears it, holding a decaying peak in between. Meters the render never feeds read silence.
#include <cstdint>

class CProcess;

class ShellMeters {
public:
    static constexpr int kMaxMeters = 48;
    void track(float** outputs, int32_t channels, int32_t frames);
    int32_t read(CProcess& process, int32_t* values, int32_t* clips);
    // The peak a channel has reached since the last read.
    float& peak(int channel) { return currentPeak[channel]; }

private:
    float currentPeak[kMaxMeters] = {};
    float heldPeak[kMaxMeters] = {};
};
