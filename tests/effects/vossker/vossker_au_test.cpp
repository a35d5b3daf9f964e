// vossker-au as a host drives it: parameters, the channel-count property, MIDI notes, life cycle,
// tempo lock without a tempo, and saved state.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "VosskerParams.h"
#include "auhost.h"
#include "auunit_helpers.h"
#include "testsupport.h"

namespace {

using tamblor::host::AUUnit;

std::unique_ptr<AUUnit> openVossker() { return auunit::open("vossker-au"); }

using auunit::channelCount;
using auunit::renderNoise;

TEST(VosskerAU, ParameterTable) {
    auto u = openVossker();
    ASSERT_TRUE(u);
    const auto params = u->parameters();
    ASSERT_EQ(params.size(), static_cast<size_t>(vsk::kNumParams));
    for (const auto& p : params) {
        const vsk::ParamDef& d = vsk::kParams[p.id];
        SCOPED_TRACE(d.name);
        EXPECT_EQ(p.name, d.name);
        EXPECT_EQ(p.info.minValue, d.minValue);
        EXPECT_EQ(p.info.maxValue, d.maxValue);
        EXPECT_EQ(p.info.defaultValue, d.defaultValue);
        EXPECT_EQ(u->getParameter(p.id), d.defaultValue);
        EXPECT_EQ((p.info.flags & kAudioUnitParameterFlag_DisplayLogarithmic) != 0, d.logarithmic);
        EXPECT_TRUE(p.info.flags & kAudioUnitParameterFlag_HasCFNameString);
    }
    EXPECT_EQ(params[0].info.unit, kAudioUnitParameterUnit_Milliseconds);
    EXPECT_EQ(params[vsk::kFilterFreq].info.unit, kAudioUnitParameterUnit_Hertz);
    EXPECT_EQ(params[vsk::kTuning].info.unit, kAudioUnitParameterUnit_Boolean);

    AudioUnitParameterInfo info{};
    UInt32 size = sizeof info;
    EXPECT_EQ(AudioUnitGetProperty(u->unit(), kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, 26, &info, &size),
              kAudioUnitErr_InvalidParameter);
    size = sizeof info;
    EXPECT_EQ(AudioUnitGetProperty(u->unit(), kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Input, 0, &info, &size),
              kAudioUnitErr_InvalidParameter);
    EXPECT_TRUE(params[0].valueStrings.empty());
    EXPECT_TRUE(u->isMusicEffect());
    EXPECT_EQ(u->views().size(), 1u);
}

TEST(VosskerAU, LifeCycleAndChannelCount) {
    auto u = openVossker();
    ASSERT_TRUE(u);
    EXPECT_EQ(channelCount(*u), 0u);
    EXPECT_EQ(AudioUnitReset(u->unit(), kAudioUnitScope_Global, 0), kAudioUnitErr_Uninitialized);
    ASSERT_EQ(u->setFormat(44100, 2, 2), noErr);
    ASSERT_EQ(u->initialize(), noErr);
    EXPECT_EQ(channelCount(*u), 2u);
    // No Reset before the first render: the lines and slots start clear.
    EXPECT_TRUE(std::isfinite(renderNoise(*u, 44100)));
    EXPECT_EQ(AudioUnitReset(u->unit(), kAudioUnitScope_Global, 0), noErr);
    u->uninitialize();
    EXPECT_EQ(AudioUnitReset(u->unit(), kAudioUnitScope_Global, 0), kAudioUnitErr_Uninitialized);
    ASSERT_EQ(u->setFormat(48000, 1, 1), noErr);
    ASSERT_EQ(u->initialize(), noErr);
    EXPECT_EQ(channelCount(*u), 1u);
    EXPECT_TRUE(std::isfinite(renderNoise(*u, 8192)));
    u->uninitialize();
    ASSERT_EQ(u->setFormat(48000, 1, 2), noErr);
    EXPECT_EQ(u->initialize(), kAudioUnitErr_FormatNotSupported);
}

TEST(VosskerAU, NotesSwitchClassesAndSetTheOctave) {
    struct Case {
        UInt8 status, note, velocity;
        int pitchClass;
        float classValue, octave;
    } cases[] = {
        {0x90, 60, 100, 0, 1.0f, 0.1f},      {0x90, 48, 100, 0, 1.0f, -1.0001f}, {0x90, 10, 90, 10, 1.0f, -4.0001f},
        {0x90, 127, 1, 7, 1.0f, 4.1f},       {0x9F, 73, 64, 1, 1.0f, 1.1f},      {0x90, 61, 0, 1, 0.0f, 1.1f},
        {0x90, 75, 64, 3, 1.0f, 1.1f},       {0x80, 3, 64, 3, 0.0f, 1.1f},
    };
    auto u = openVossker();
    ASSERT_TRUE(u);
    ASSERT_EQ(u->setFormat(44100, 2, 2), noErr);
    ASSERT_EQ(u->initialize(), noErr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + std::to_string(c.note) + " " + std::to_string(c.velocity));
        ASSERT_EQ(u->midi(c.status, c.note, c.velocity, 0), noErr);
        EXPECT_EQ(u->getParameter(vsk::kPitch0 + c.pitchClass), c.classValue);
        EXPECT_EQ(u->getParameter(vsk::kOctave), c.octave);
    }
}

// Time lock with no tempo callback, or a tempo of 0 reported as success, leaves the delay
// unlocked: the render returns and stays finite.
TEST(VosskerAU, TimeLockWithoutTempo) {
    for (bool callback : {false, true}) {
        auto u = openVossker();
        ASSERT_TRUE(u);
        ASSERT_EQ(u->setFormat(44100, 2, 2), noErr);
        ASSERT_EQ(u->initialize(), noErr);
        if (callback) u->setTempo(0);
        else u->clearHostCallbacks();
        u->setParameter(vsk::kTimeLock, 1);
        u->setParameter(vsk::kDensity, 200);
        const float peak = renderNoise(*u, 2 * 44100);
        EXPECT_TRUE(std::isfinite(peak));
        EXPECT_GT(peak, 0.0f);
    }
}

TEST(VosskerAU, ClassInfoRoundTrip) {
    auto a = openVossker();
    ASSERT_TRUE(a);
    tamblor::test::Noise rng(tamblor::test::seed());
    for (const auto& p : a->parameters())
        a->setParameter(p.id, p.info.minValue + (rng.next() * 0.5f + 0.5f) * (p.info.maxValue - p.info.minValue));
    std::string first, second, error;
    ASSERT_TRUE(a->saveState(first, error)) << error;
    auto b = openVossker();
    ASSERT_TRUE(b);
    ASSERT_TRUE(b->loadState(first, error)) << error;
    for (const auto& p : a->parameters()) EXPECT_EQ(b->getParameter(p.id), a->getParameter(p.id)) << p.name;
    ASSERT_TRUE(b->saveState(second, error)) << error;
    EXPECT_EQ(first, second);
}

}  // namespace
