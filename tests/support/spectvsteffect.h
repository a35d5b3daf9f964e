#pragma once
// A spectral VST effect as its tests drive it: made without a host, its parameter texts as strings, and
// hops of stereo noise run through processReplacing.
#include <cstdint>
#include <string>
#include <vector>

#include "testsupport.h"

namespace tamblor::test {

// Effect: the effect class (constructed from a host callback, a program count and a parameter count).
// RightSeedStep: how far the right channel's noise seed lies from the left's.
template <class Effect, uint32_t RightSeedStep>
struct SpectVstEffect : Effect {
    explicit SpectVstEffect(int programs = 8) : Effect(nullptr, programs, 14) {}
    std::string display(int index) {
        char t[64] = "untouched";
        this->getParameterDisplay(index, t);
        return t;
    }
    std::string label(int index) {
        char t[64] = "untouched";
        this->getParameterLabel(index, t);
        return t;
    }
    std::string name(int index) {
        char t[64] = "untouched";
        this->getParameterName(index, t);
        return t;
    }
    // Runs n hops (128 frames each) of stereo noise of the given level through the effect.
    void hops(int n, float level = 0.0f, uint32_t seed = 1) {
        std::vector<float> l(128), r(128), ol(128), orr(128);
        Noise a(seed, level), b(seed + RightSeedStep, level);
        for (int h = 0; h < n; ++h) {
            a.fill(l);
            b.fill(r);
            float* in[2] = {l.data(), r.data()};
            float* out[2] = {ol.data(), orr.data()};
            this->processReplacing(in, out, 128);
        }
    }
};

}  // namespace tamblor::test
