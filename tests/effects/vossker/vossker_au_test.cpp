// vossker-au as a host drives it: parameters, the channel-count property, MIDI notes, life cycle,
// tempo lock without a tempo, and saved state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "auhost.h"
#include "auunit_helpers.h"
#include "testsupport.h"

namespace {

using tamblor::host::AUUnit;

const char* const kBundle = "vossker-au";

std::unique_ptr<AUUnit> openVossker() { return auunit::open(kBundle); }

// Parameter ids as a host addresses them (the ones these tests set or read).
enum : AudioUnitParameterID {
    // Each id is the row's position in the table that ParameterTable builds: density is row 4,
    // pitch 0 row 13, and tuning, after the twelve pitch classes, row 25.
    kDensity = 4,
    kOctave = 6,
    kTimeLock = 9,
    kPitch0 = 13,  // kPitch0 + k: pitch class k
};

TEST(VosskerAU, ParameterTable) {
    auto u = openVossker();
    ASSERT_TRUE(u);
    std::vector<auunit::ParamRow> rows = {
        {"time", kAudioUnitParameterUnit_Milliseconds, 20, 10000, 1000, true},
        {"time vari", kAudioUnitParameterUnit_Percent, 0, 100, 0, false},
        {"feedback", kAudioUnitParameterUnit_Percent, 0, 200, 0, false},
        {"grain size", kAudioUnitParameterUnit_Percent, 0, 50, 25, false},
        {"density", kAudioUnitParameterUnit_Percent, 0, 200, 50, false},
        {"g start vari", kAudioUnitParameterUnit_Percent, 0, 100, 0, false},
        {"octave", kAudioUnitParameterUnit_Generic, -4, 4, 0, false},
        {"oct vari", kAudioUnitParameterUnit_Generic, 0, 2, 0, false},
        {"g reversal", kAudioUnitParameterUnit_Percent, 0, 100, 0, false},
        {"time lock", kAudioUnitParameterUnit_Boolean, 0, 1, 0, false},
        {"filter freq", kAudioUnitParameterUnit_Hertz, 20, 20000, 20000, true},
        {"resonance", kAudioUnitParameterUnit_Percent, 0, 100, 50, false},
        {"mix", kAudioUnitParameterUnit_Percent, 0, 100, 100, false},
        {"pitch 0", kAudioUnitParameterUnit_Boolean, 0, 1, 1, false},
    };
    const char* const pitchNames[] = {"pitch 1", "pitch 2", "pitch 3", "pitch 4",  "pitch 5", "pitch 6",
                                      "pitch 7", "pitch 8", "pitch 9", "pitch 10", "pitch 11"};
    // Pitch 0 alone starts switched on; the other eleven classes default to 0 and must follow it
    // in order, before tuning.
    for (const char* name : pitchNames) rows.push_back({name, kAudioUnitParameterUnit_Boolean, 0, 1, 0, false});
    rows.push_back({"tuning", kAudioUnitParameterUnit_Boolean, 0, 1, 0, false});
    auunit::expectParameterTable(*u, rows);
    EXPECT_TRUE(u->isMusicEffect());
    const auto views = u->views();
    // Ends the test if the list is empty, since views[0] would then read past its end.
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0].componentSubType, 0x2B76736Bu);  // '+vsk'
}

TEST(VosskerAU, LifeCycleAndChannelCount) { auunit::expectLifeCycle(kBundle, 48000); }

// The class is the note modulo 12, and a note-on sets the octave to note / 12 - 5, held within -4
// to 4, then moved 0.1 up from zero or above and 0.0001 down below zero. Note 48 gives 4 - 5 = -1,
// so -1.0001; note 127 gives 5, held to 4, so 4.1. A note-off, or a note-on with velocity 0,
// clears the class and leaves the octave alone: note 61 at velocity 0 keeps the 1.1 that note 73
// set.
TEST(VosskerAU, NotesSwitchClassesAndSetTheOctave) {
    struct Case {
        UInt8 status, note, velocity;
        int pitchClass;
        float classValue, octave;
    } cases[] = {
        // clang-format off
        {0x90, 60, 100, 0, 1.0f, 0.1f},      {0x90, 48, 100, 0, 1.0f, -1.0001f}, {0x90, 10, 90, 10, 1.0f, -4.0001f},
        {0x90, 127, 1, 7, 1.0f, 4.1f},       {0x9F, 73, 64, 1, 1.0f, 1.1f},      {0x90, 61, 0, 1, 0.0f, 1.1f},
        {0x90, 75, 64, 3, 1.0f, 1.1f},       {0x80, 3, 64, 3, 0.0f, 1.1f},
        // clang-format on
    };
    auto u = openVossker();
    ASSERT_TRUE(u);
    ASSERT_EQ(u->setFormat(44100, 2, 2), noErr);
    ASSERT_EQ(u->initialize(), noErr);
    // All cases play on one unit without a reset, so their order matters: the two releases clear
    // classes 1 and 3, which notes 73 and 75 switched on just before.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + std::to_string(c.note) + " " + std::to_string(c.velocity));
        ASSERT_EQ(u->midi(c.status, c.note, c.velocity, 0), noErr);
        EXPECT_EQ(u->getParameter(kPitch0 + c.pitchClass), c.classValue);
        EXPECT_EQ(u->getParameter(kOctave), c.octave);
    }
}

// Time lock with no tempo callback, or a tempo of 0 reported as success, leaves the delay
// unlocked: the render returns and stays finite.
TEST(VosskerAU, TimeLockWithoutTempo) { auunit::expectLocksWithoutTempo(kBundle, {{kTimeLock, 1}, {kDensity, 200}}); }

TEST(VosskerAU, ClassInfoRoundTrip) {
    auunit::expectClassInfoRoundTrip(kBundle, [](AUUnit& u) {
        tamblor::test::Noise rng(tamblor::test::seed());
        // Scales the noise so that -1 gives a parameter's minimum, 0 its middle and 1 its maximum:
        // for time, 0 gives 20 + 0.5 * 9980 = 5010. Moving the values off their defaults matters,
        // as a restore that did nothing could otherwise go unnoticed.
        for (const auto& p : u.parameters())
            u.setParameter(p.id, p.info.minValue + (rng.next() * 0.5f + 0.5f) * (p.info.maxValue - p.info.minValue));
    });
}

}  // namespace
