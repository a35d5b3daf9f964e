#pragma once
// A delay bundle's unit opened as a host opens it, its channel-count property, and noise through it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "DelayParamDef.h"
#include "auhost.h"
#include "testsupport.h"

namespace auunit {

inline std::unique_ptr<tamblor::host::AUUnit> open(const std::string& bundleName) {
    std::string error;
    auto bundle = tamblor::host::AUBundle::load(tamblor::test::bundlePath(bundleName), error);
    EXPECT_TRUE(bundle) << error;
    if (!bundle) return nullptr;
    // Keep the module mapped to the end, as a host does: the constant strings it made for parameter
    // names live in its own memory and would otherwise read as leaks once it is unloaded.
    dlopen(tamblor::test::bundlePath(bundleName).c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    auto unit = tamblor::host::AUUnit::open(bundle, error);
    EXPECT_TRUE(unit) << error;
    return unit;
}

inline UInt32 channelCount(tamblor::host::AUUnit& u) {
    UInt32 value = 0xdead, size = sizeof value;
    EXPECT_EQ(
        AudioUnitGetProperty(u.unit(), delaydsp::kChannelCountProperty, kAudioUnitScope_Global, 0, &value, &size),
        noErr);
    return value;
}

// Renders `frames` of noise in blocks of 512; the largest magnitude, NaN when anything is not finite.
inline float renderNoise(tamblor::host::AUUnit& u, size_t frames) {
    const UInt32 n = u.inputChannels();
    std::vector<std::vector<float>> in(n, std::vector<float>(512)), out(u.outputChannels(), std::vector<float>(512));
    std::vector<const float*> ip;
    std::vector<float*> op;
    for (auto& c : in) ip.push_back(c.data());
    for (auto& c : out) op.push_back(c.data());
    tamblor::test::Noise noise(1, 0.7f);
    float peak = 0;
    for (size_t done = 0; done < frames; done += 512) {
        for (auto& c : in) noise.fill(c);
        if (u.render(ip.data(), n, op.data(), static_cast<UInt32>(op.size()), 512) != noErr) return NAN;
        for (auto& c : out)
            for (float x : c) {
                if (!std::isfinite(x)) return NAN;
                peak = std::max(peak, std::fabs(x));
            }
    }
    return peak;
}

}  // namespace auunit
