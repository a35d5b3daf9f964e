// delay-au as a host drives it: parameters, presets, the channel-count property, life cycle,
// locks without a tempo and saved state.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "auhost.h"
#include "auunit_helpers.h"
#include "testsupport.h"

namespace {

using auunit::Settings;
using tamblor::host::AUUnit;

const char* const kBundle = "delay-au";

std::unique_ptr<AUUnit> openDelay() { return auunit::open(kBundle); }

// Parameter ids as a host addresses them.
enum : AudioUnitParameterID {
    kTime = 0,
    kFeedback = 1,
    kAutoTime = 2,
    kPolarity = 3,
    kLfoFreq = 4,
    kLfoDepth = 5,
    kLfoShape = 6,
    kLfoPhase = 7,
    kMix = 8,
    kFreeze = 9,
    kTimeLock = 10,
    kLfoLock = 11,
    kFilterFreq = 12,
    kResonance = 13,
    kTwoHead = 14,
};

TEST(DelayAU, ParameterTable) {
    auto u = openDelay();
    ASSERT_TRUE(u);
    auunit::expectParameterTable(*u, {
                                         // clang-format off
        {"time", kAudioUnitParameterUnit_Milliseconds, 1, 5000, 1000, true},
        {"feedback", kAudioUnitParameterUnit_Percent, 0, 200, 1, false},
        {"auto time", kAudioUnitParameterUnit_Percent, 0, 100, 0, false},
        {"fb polarity", kAudioUnitParameterUnit_Boolean, 0, 1, 0, false},
        {"lfo freq", kAudioUnitParameterUnit_Hertz, 0.01f, 10, 1, true},
        {"lfo depth", kAudioUnitParameterUnit_Percent, 0, 100, 0, false},
        {"lfo shape", kAudioUnitParameterUnit_Indexed, 0, 6, 3, false},
        {"lfo phase", kAudioUnitParameterUnit_Degrees, -180, 180, 0, false},
        {"mix", kAudioUnitParameterUnit_Percent, 0, 100, 50, false},
        {"freeze", kAudioUnitParameterUnit_Boolean, 0, 1, 0, false},
        {"time lock", kAudioUnitParameterUnit_Boolean, 0, 1, 0, false},
        {"lfo lock", kAudioUnitParameterUnit_Boolean, 0, 1, 0, false},
        {"filter freq", kAudioUnitParameterUnit_Hertz, 20, 20000, 20000, true},
        {"resonance", kAudioUnitParameterUnit_Percent, 0, 100, 50, false},
        {"two head", kAudioUnitParameterUnit_Boolean, 0, 1, 0, false},
                                         // clang-format on
                                     });
    EXPECT_FALSE(u->isMusicEffect());
    const auto views = u->views();
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0].componentSubType, 0x2B646C61u);  // '+dla'
}

// The factory presets in number order. Every preset also sets "auto time", "fb polarity", "freeze",
// "time lock" and "lfo lock" to 0 and "lfo phase" to 90.
struct PresetRow {
    const char* name;
    float time, feedback, lfoFreq, lfoDepth, lfoShape, mix, filterFreq, resonance, twoHead;
};
const PresetRow kFactoryPresets[] = {
    // name                  time  fb   lfo freq depth shape mix   filter  res  two head
    // clang-format off
    {"ADT",                  30,   0,   0.04f,   0,    0,    50,   10000,  50,  0},
    {"Basic Chorus",         30,   0,   0.11f,   25,   0,    50,   10000,  50,  0},
    {"Slapback Echo",        85,   0,   0.06f,   0,    0,    50,   10000,  50,  0},
    {"Basic Flange",         12,   65,  0.08f,   100,  1,    50,   20000,  0,   0},
    {"Filter Echo",          250,  65,  0.01f,   0,    1,    50,   700,    50,  0},
    {"Sample & Hold",        250,  65,  5,       33,   5.9f, 100,  20000,  0,   0},
    {"Pitch Shift Up",       70,   0,   3.5f,    100,  4.9f, 50,   20000,  0,   1},
    {"Pitch Shift Down",     70,   0,   3.5f,    100,  3.9f, 50,   20000,  0,   1},
    {"Pitch Up & Feedback",  910,  90,  0.8f,    65,   4.9f, 50,   2500,   60,  1},
    {"Comb Warble",          10,   100, 5,       25,   2.9f, 50,   20000,  50,  0},
    // clang-format on
};

std::string text(CFStringRef s) {
    char buffer[64] = {};
    if (!s || !CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingUTF8)) return "(none)";
    return buffer;
}

TEST(DelayAU, PresetsLoadTheirValues) {
    auto u = openDelay();
    ASSERT_TRUE(u);
    const auto presets = u->presets();
    ASSERT_EQ(presets.size(), std::size(kFactoryPresets));
    // A value no preset gives, in every parameter, so that each value a preset sets is seen to arrive.
    const Settings elsewhere = {
        // clang-format off
        {kTime, 4321},     {kFeedback, 123},  {kAutoTime, 40},   {kPolarity, 0.5f},  {kLfoFreq, 7.5f},
        {kLfoDepth, 77},   {kLfoShape, 2.5f}, {kLfoPhase, -45},  {kMix, 33},         {kFreeze, 0.5f},
        {kTimeLock, 0.5f}, {kLfoLock, 0.5f},  {kFilterFreq, 1234}, {kResonance, 17}, {kTwoHead, 0.5f},
        // clang-format on
    };
    for (size_t n = 0; n < presets.size(); ++n) {
        const PresetRow& p = kFactoryPresets[n];
        SCOPED_TRACE(p.name);
        EXPECT_EQ(presets[n].presetNumber, static_cast<SInt32>(n));
        EXPECT_EQ(text(presets[n].presetName), p.name);
        auunit::apply(*u, elsewhere);
        ASSERT_EQ(u->setPreset(static_cast<SInt32>(n)), noErr);
        const float expect[] = {p.time, p.feedback, 0, 0, p.lfoFreq,    p.lfoDepth,  p.lfoShape, 90,
                                p.mix,  0,          0, 0, p.filterFreq, p.resonance, p.twoHead};
        for (AudioUnitParameterID id = 0; id < std::size(expect); ++id)
            EXPECT_EQ(u->getParameter(id), expect[id]) << id;
        AUPreset present = u->presentPreset();
        EXPECT_EQ(present.presetNumber, static_cast<SInt32>(n));
        EXPECT_EQ(text(present.presetName), p.name);
        if (present.presetName) CFRelease(present.presetName);
    }
    // Out of range either way of the presets the host is shown: refused, nothing changed.
    const SInt32 count = static_cast<SInt32>(presets.size());
    auunit::apply(*u, elsewhere);
    for (SInt32 bad : {count, count + 1, INT_MAX, -1, INT_MIN})
        EXPECT_EQ(u->setPreset(bad), kAudioUnitErr_InvalidPropertyValue) << bad;
    for (const auto& [id, value] : elsewhere) EXPECT_EQ(u->getParameter(id), value) << id;
}

TEST(DelayAU, LifeCycleAndChannelCount) {
    // The envelope ring in use from the first render.
    auunit::expectLifeCycle(kBundle, 32000, {{kAutoTime, 100}});
}

TEST(DelayAU, LocksWithoutTempo) {
    auunit::expectLocksWithoutTempo(kBundle, {{kTimeLock, 1}, {kLfoLock, 1}, {kLfoDepth, 80}, {kTwoHead, 1}});
}

TEST(DelayAU, ClassInfoRoundTrip) {
    auunit::expectClassInfoRoundTrip(kBundle, [](AUUnit& u) {
        ASSERT_EQ(u.setPreset(8), noErr);
        u.setParameter(kLfoPhase, -33.5f);
    });
}

}  // namespace
