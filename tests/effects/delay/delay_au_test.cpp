// delay-au as a host drives it: parameters, presets, the channel-count property, life cycle,
// locks without a tempo and saved state.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "DelayParams.h"
#include "auhost.h"
#include "auunit_helpers.h"
#include "testsupport.h"

namespace {

using tamblor::host::AUUnit;

std::unique_ptr<AUUnit> openDelay() { return auunit::open("delay-au"); }

using auunit::channelCount;
using auunit::renderNoise;

TEST(DelayAU, ParameterTable) {
    auto u = openDelay();
    ASSERT_TRUE(u);
    const auto params = u->parameters();
    ASSERT_EQ(params.size(), static_cast<size_t>(dly::kNumParams));
    for (const auto& p : params) {
        const dly::ParamDef& d = dly::kParams[p.id];
        SCOPED_TRACE(d.name);
        EXPECT_EQ(p.name, d.name);
        EXPECT_EQ(p.info.minValue, d.minValue);
        EXPECT_EQ(p.info.maxValue, d.maxValue);
        EXPECT_EQ(p.info.defaultValue, d.defaultValue);
        EXPECT_EQ(u->getParameter(p.id), d.defaultValue);
        EXPECT_EQ((p.info.flags & kAudioUnitParameterFlag_DisplayLogarithmic) != 0, d.logarithmic);
    }
    EXPECT_EQ(params[dly::kLfoShape].info.unit, kAudioUnitParameterUnit_Indexed);
    EXPECT_EQ(params[dly::kLfoPhase].info.unit, kAudioUnitParameterUnit_Degrees);
    AudioUnitParameterInfo info{};
    UInt32 size = sizeof info;
    EXPECT_EQ(AudioUnitGetProperty(u->unit(), kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, 15, &info, &size),
              kAudioUnitErr_InvalidParameter);
    EXPECT_FALSE(u->isMusicEffect());
}

TEST(DelayAU, PresetsLoadTheirValuesInOrder) {
    auto u = openDelay();
    ASSERT_TRUE(u);
    const auto presets = u->presets();
    ASSERT_EQ(presets.size(), static_cast<size_t>(dly::kNumPresets));
    for (int n = 0; n < dly::kNumPresets; ++n) {
        const dly::Preset& p = dly::kPresets[n];
        SCOPED_TRACE(p.name);
        EXPECT_EQ(presets[static_cast<size_t>(n)].presetNumber, n);
        char name[64] = {};
        CFStringGetCString(presets[static_cast<size_t>(n)].presetName, name, sizeof name, kCFStringEncodingUTF8);
        EXPECT_STREQ(name, p.name);
        u->setParameter(dly::kFreeze, 1);
        u->setParameter(dly::kAutoTime, 40);
        ASSERT_EQ(u->setPreset(n), noErr);
        const std::pair<int, float> expect[] = {
            {dly::kTime, p.time},         {dly::kFeedback, p.feedback}, {dly::kAutoTime, 0},
            {dly::kPolarity, 0},          {dly::kLfoFreq, p.lfoFreq},   {dly::kLfoDepth, p.lfoDepth},
            {dly::kLfoShape, p.lfoShape}, {dly::kLfoPhase, 90},         {dly::kMix, p.mix},
            {dly::kFreeze, 0},            {dly::kTimeLock, 0},          {dly::kLfoLock, 0},
            {dly::kFilterFreq, p.filterFreq}, {dly::kResonance, p.resonance}, {dly::kTwoHead, p.twoHead},
        };
        for (const auto& [id, value] : expect) EXPECT_EQ(u->getParameter(id), value) << id;
        AUPreset present = u->presentPreset();
        EXPECT_EQ(present.presetNumber, n);
        if (present.presetName) CFRelease(present.presetName);
    }
    // Out of range either way: refused, nothing changed.
    u->setParameter(dly::kTime, 123);
    for (SInt32 bad : {10, -1, 1000}) EXPECT_EQ(u->setPreset(bad), kAudioUnitErr_InvalidPropertyValue) << bad;
    EXPECT_EQ(u->getParameter(dly::kTime), 123.0f);
}

TEST(DelayAU, LifeCycleAndChannelCount) {
    auto u = openDelay();
    ASSERT_TRUE(u);
    EXPECT_EQ(channelCount(*u), 0u);
    EXPECT_EQ(AudioUnitReset(u->unit(), kAudioUnitScope_Global, 0), kAudioUnitErr_Uninitialized);
    ASSERT_EQ(u->setFormat(44100, 2, 2), noErr);
    ASSERT_EQ(u->initialize(), noErr);
    EXPECT_EQ(channelCount(*u), 2u);
    // No Reset before the first render: lines and envelope ring start clear.
    u->setParameter(dly::kAutoTime, 100);
    EXPECT_TRUE(std::isfinite(renderNoise(*u, 44100)));
    EXPECT_EQ(AudioUnitReset(u->unit(), kAudioUnitScope_Global, 0), noErr);
    u->uninitialize();
    EXPECT_EQ(AudioUnitReset(u->unit(), kAudioUnitScope_Global, 0), kAudioUnitErr_Uninitialized);
    ASSERT_EQ(u->setFormat(32000, 1, 1), noErr);
    ASSERT_EQ(u->initialize(), noErr);
    EXPECT_EQ(channelCount(*u), 1u);
    EXPECT_TRUE(std::isfinite(renderNoise(*u, 8192)));
}

TEST(DelayAU, LocksWithoutTempo) {
    for (bool callback : {false, true}) {
        auto u = openDelay();
        ASSERT_TRUE(u);
        ASSERT_EQ(u->setFormat(44100, 2, 2), noErr);
        ASSERT_EQ(u->initialize(), noErr);
        if (callback) u->setTempo(0);
        else u->clearHostCallbacks();
        u->setParameter(dly::kTimeLock, 1);
        u->setParameter(dly::kLfoLock, 1);
        u->setParameter(dly::kLfoDepth, 80);
        u->setParameter(dly::kTwoHead, 1);
        const float peak = renderNoise(*u, 2 * 44100);
        EXPECT_TRUE(std::isfinite(peak));
        EXPECT_GT(peak, 0.0f);
    }
}

TEST(DelayAU, ClassInfoRoundTrip) {
    auto a = openDelay();
    ASSERT_TRUE(a);
    ASSERT_EQ(a->setPreset(8), noErr);
    a->setParameter(dly::kLfoPhase, -33.5f);
    std::string first, second, error;
    ASSERT_TRUE(a->saveState(first, error)) << error;
    auto b = openDelay();
    ASSERT_TRUE(b);
    ASSERT_TRUE(b->loadState(first, error)) << error;
    for (const auto& p : a->parameters()) EXPECT_EQ(b->getParameter(p.id), a->getParameter(p.id)) << p.name;
    ASSERT_TRUE(b->saveState(second, error)) << error;
    EXPECT_EQ(first, second);
}

}  // namespace
