#include "ShellMeters.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "CProcess.h"

void ShellMeters::track(float** outputs, int32_t channels, int32_t frames) {
    const int32_t meters = std::min<int32_t>(channels, kMaxMeters);
    for (int32_t c = 0; c < meters; ++c) {
        float peak = currentPeak[c];
        for (int32_t i = 0; i < frames; ++i) {
            float a = std::fabs(outputs[c][i]);
            if (std::isnan(a)) a = INFINITY;
            peak = std::max(peak, a);
        }
        currentPeak[c] = peak;
    }
}

int32_t ShellMeters::read(CProcess& process, int32_t* values, int32_t* clips) {
    const int32_t meters = std::clamp<int32_t>(process.GetNumChannels(), 0, kMaxMeters);
    for (int32_t i = 0; i < meters; ++i) {
        float v = std::max(heldPeak[i], currentPeak[i]);
        if (!std::isfinite(v) || std::isnan(currentPeak[i])) v = 2.0f;  // a broken sample shows as a clip once, then decays
        heldPeak[i] = float(double(v) * 0.7);
        if (std::fabs(v) > 1.0f) {
            clips[i] = 1;
            process.SetClipped();
            values[i] = INT32_MAX;
        } else {
            clips[i] = 0;
            const double scaled = double(v) * 2147483648.0;
            values[i] = scaled >= 2147483647.0 ? INT32_MAX : int32_t(scaled);
        }
        currentPeak[i] = 0;
    }
    return meters;
}

int32_t ShellMeters::readSilence(const CProcess& process, int32_t* values, int32_t* clips) {
    const int32_t meters = std::clamp<int32_t>(process.GetNumChannels(), 0, kMaxMeters);
    for (int32_t i = 0; i < meters; ++i) values[i] = clips[i] = 0;
    return meters;
}
