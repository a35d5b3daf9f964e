#pragma once
// What the tests of the two delay engines (the modulated delay and the granular delay) drive them
// with: every parameter at its default, noise through an engine in blocks or frame by frame, and a
// whole stereo render cut into calls of a given size. Both engines take
// process(inL, inR, outL, outR, frames, values, tempo) and allocate(channels, rate).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "testsupport.h"

namespace tamblor::test {

// Every parameter at the default of its row in `params` (rows with a `defaultValue`).
template <class Values, class Def, size_t N>
Values defaultValues(const Def (&params)[N]) {
    static_assert(N == std::tuple_size_v<Values>);
    Values v{};
    for (size_t id = 0; id < N; ++id) v[id] = params[id].defaultValue;
    return v;
}

// How DelayRig::run feeds the engine.
struct DelayRun {
    double tempo = 0;      // beats per minute; 0 for none
    float level = 0.5f;    // peak of the noise
    uint32_t block = 256;  // frames a call
};

template <class Engine>
struct DelayRig {
    using Values = typename Engine::Values;

    explicit DelayRig(uint32_t channels = 2, double rate = 44100) { EXPECT_TRUE(engine.allocate(channels, rate)); }

    // Runs `frames` of stereo noise through in calls of `how.block` frames. Keeps the largest output
    // magnitude (NaN from the first sample that is not finite on), and the last call's left output
    // and left input.
    void run(const Values& v, size_t frames, DelayRun how = {}) {
        std::vector<float> inL(how.block), inR(how.block), outL(how.block), outR(how.block);
        for (size_t done = 0; done < frames; done += how.block) {
            const uint32_t n = static_cast<uint32_t>(std::min<size_t>(how.block, frames - done));
            for (uint32_t i = 0; i < n; ++i) inL[i] = noise.next() * how.level, inR[i] = noise.next() * how.level;
            engine.process(inL.data(), inR.data(), outL.data(), outR.data(), n, v.data(), how.tempo);
            for (uint32_t i = 0; i < n; ++i) see(outL[i]), see(outR[i]);
            lastL.assign(outL.begin(), outL.begin() + n);
            lastIn.assign(inL.begin(), inL.begin() + n);
        }
    }

    // One frame of noise a call for `frames` frames, calling `each` after every frame.
    template <class F>
    void step(const Values& v, size_t frames, F each, double tempo = 0) {
        for (size_t k = 0; k < frames; ++k) {
            float in[2] = {noise.next() * 0.5f, noise.next() * 0.5f}, out[2];
            engine.process(&in[0], &in[1], &out[0], &out[1], 1, v.data(), tempo);
            see(out[0]), see(out[1]);
            each();
        }
    }

    Engine engine;
    Noise noise{seed()};
    float peak = 0;
    bool finite = true;
    std::vector<float> lastL, lastIn;

private:
    void see(float x) {
        if (!std::isfinite(x)) finite = false;
        peak = finite ? std::max(peak, std::fabs(x)) : NAN;
    }
};

// `frames` of stereo noise from `noiseSeed` through a fresh stereo engine at 44.1 kHz in calls of
// `block` frames; the left output, then the right.
template <class Engine>
std::vector<float> renderSliced(const typename Engine::Values& v, uint32_t block, size_t frames, uint32_t noiseSeed) {
    Engine e;
    EXPECT_TRUE(e.allocate(2, 44100));
    Noise noise(noiseSeed);
    std::vector<float> inL(frames), inR(frames), outL(frames), outR(frames);
    noise.fill(inL);
    noise.fill(inR);
    for (size_t pos = 0; pos < frames; pos += block) {
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>(block, frames - pos));
        e.process(&inL[pos], &inR[pos], &outL[pos], &outR[pos], n, v.data(), 0);
    }
    outL.insert(outL.end(), outR.begin(), outR.end());
    return outL;
}

}  // namespace tamblor::test
