#pragma once
// A delay bundle's unit (delay-au, vossker-au) opened as a host opens it, its channel-count property,
// noise through it, and the checks both units answer alike: the parameter table, the life cycle, the
// locks without a host tempo and the saved state.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "auhost.h"
#include "testsupport.h"

namespace auunit {

// The input channel count, which the views read: 4 bytes, read-only.
constexpr AudioUnitPropertyID kChannelCountProperty = 64000;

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
    EXPECT_EQ(AudioUnitGetProperty(u.unit(), kChannelCountProperty, kAudioUnitScope_Global, 0, &value, &size), noErr);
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

// Parameter values to set, by id.
using Settings = std::vector<std::pair<AudioUnitParameterID, float>>;

inline void apply(tamblor::host::AUUnit& u, const Settings& settings) {
    for (const auto& [id, value] : settings) ASSERT_EQ(u.setParameter(id, value), noErr) << id;
}

// One parameter as the host should see it.
struct ParamRow {
    const char* name;
    AudioUnitParameterUnit unit;
    float min, max, def;
    bool logarithmic;
};

// Ids 0 .. rows.size() − 1 in order, each as its row says: name (in the record and as its string
// object), unit, range, default, and the value it starts at; readable, writable and named by a string
// object, with the logarithmic display where the row says so and no other flag; no value strings.
// The next id and any scope but the global one are refused.
inline void expectParameterTable(tamblor::host::AUUnit& u, const std::vector<ParamRow>& rows) {
    const auto params = u.parameters();
    ASSERT_EQ(params.size(), rows.size());
    for (size_t id = 0; id < rows.size(); ++id) {
        const ParamRow& r = rows[id];
        const auto& p = params[id];
        SCOPED_TRACE(r.name);
        EXPECT_EQ(p.id, static_cast<AudioUnitParameterID>(id));
        EXPECT_EQ(p.name, r.name);
        EXPECT_STREQ(p.info.name, r.name);
        EXPECT_EQ(p.info.unit, r.unit);
        EXPECT_EQ(p.info.minValue, r.min);
        EXPECT_EQ(p.info.maxValue, r.max);
        EXPECT_EQ(p.info.defaultValue, r.def);
        EXPECT_EQ(u.getParameter(p.id), r.def);
        const UInt32 flags = kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable |
                             kAudioUnitParameterFlag_HasCFNameString |
                             (r.logarithmic ? kAudioUnitParameterFlag_DisplayLogarithmic : 0u);
        EXPECT_EQ(p.info.flags, flags);
        EXPECT_TRUE(p.valueStrings.empty());
    }
    AudioUnitParameterInfo info{};
    UInt32 size = sizeof info;
    EXPECT_EQ(AudioUnitGetProperty(u.unit(), kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global,
                                   static_cast<AudioUnitElement>(rows.size()), &info, &size),
              kAudioUnitErr_InvalidParameter);
    size = sizeof info;
    EXPECT_EQ(AudioUnitGetProperty(u.unit(), kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Input, 0, &info, &size),
              kAudioUnitErr_InvalidParameter);
}

// The channel-count property through a life: 0 before the first Initialize, then the channels of the
// latest one; Reset refused while uninitialised; stereo at 44.1 kHz and mono at `monoRate` render
// finite with no Reset before the first render (lines and rings start clear), `settings` applied;
// one input to two outputs refused.
inline void expectLifeCycle(const std::string& bundle, double monoRate, const Settings& settings = {}) {
    auto u = open(bundle);
    ASSERT_TRUE(u);
    EXPECT_EQ(channelCount(*u), 0u);
    EXPECT_EQ(AudioUnitReset(u->unit(), kAudioUnitScope_Global, 0), kAudioUnitErr_Uninitialized);
    ASSERT_EQ(u->setFormat(44100, 2, 2), noErr);
    ASSERT_EQ(u->initialize(), noErr);
    EXPECT_EQ(channelCount(*u), 2u);
    apply(*u, settings);
    EXPECT_TRUE(std::isfinite(renderNoise(*u, 44100)));
    EXPECT_EQ(AudioUnitReset(u->unit(), kAudioUnitScope_Global, 0), noErr);
    u->uninitialize();
    EXPECT_EQ(AudioUnitReset(u->unit(), kAudioUnitScope_Global, 0), kAudioUnitErr_Uninitialized);
    ASSERT_EQ(u->setFormat(monoRate, 1, 1), noErr);
    ASSERT_EQ(u->initialize(), noErr);
    EXPECT_EQ(channelCount(*u), 1u);
    EXPECT_TRUE(std::isfinite(renderNoise(*u, 8192)));
    u->uninitialize();
    ASSERT_EQ(u->setFormat(monoRate, 1, 2), noErr);
    EXPECT_EQ(u->initialize(), kAudioUnitErr_FormatNotSupported);
}

// With the locks in `settings` on and no usable tempo (no beat-and-tempo callback, or one that
// reports a tempo of 0 as success), the unit stays unlocked: two seconds of noise come out finite and
// not silent.
inline void expectLocksWithoutTempo(const std::string& bundle, const Settings& settings) {
    for (bool callback : {false, true}) {
        SCOPED_TRACE(callback ? "tempo 0" : "no callback");
        auto u = open(bundle);
        ASSERT_TRUE(u);
        ASSERT_EQ(u->setFormat(44100, 2, 2), noErr);
        ASSERT_EQ(u->initialize(), noErr);
        if (callback)
            u->setTempo(0);
        else
            u->clearHostCallbacks();
        apply(*u, settings);
        const float peak = renderNoise(*u, 2 * 44100);
        EXPECT_TRUE(std::isfinite(peak));
        EXPECT_GT(peak, 0.0f);
    }
}

// The state saved after `prepare` loads into a fresh instance with every value, and saves again to
// the same bytes.
inline void expectClassInfoRoundTrip(const std::string& bundle,
                                     const std::function<void(tamblor::host::AUUnit&)>& prepare) {
    auto a = open(bundle);
    ASSERT_TRUE(a);
    prepare(*a);
    std::string first, second, error;
    ASSERT_TRUE(a->saveState(first, error)) << error;
    auto b = open(bundle);
    ASSERT_TRUE(b);
    ASSERT_TRUE(b->loadState(first, error)) << error;
    for (const auto& p : a->parameters()) EXPECT_EQ(b->getParameter(p.id), a->getParameter(p.id)) << p.name;
    ASSERT_TRUE(b->saveState(second, error)) << error;
    EXPECT_EQ(first, second);
}

}  // namespace auunit
