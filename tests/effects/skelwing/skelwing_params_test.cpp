// The parameter table both builds read: every row holds what its readers need, the time's log scale covers
// the time's range, and the values a note sets come back as the note's step and octave in either build.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "SkelwingParams.h"

namespace {

using skw::Scale;

TEST(SkelwingParams, EveryRowHoldsWhatItsReadersNeed) {
    std::set<std::string> controlIds;
    for (const skw::ParamDef& p : skw::kParams) {
        SCOPED_TRACE(p.au.name);
        EXPECT_LT(p.minValue, p.maxValue);
        EXPECT_GE(p.au.defaultValue, p.minValue);
        EXPECT_LE(p.au.defaultValue, p.maxValue);
        EXPECT_GE(p.vst.defaultValue, 0.0f);
        EXPECT_LE(p.vst.defaultValue, 1.0f);
        ASSERT_NE(p.vst.name, nullptr);
        ASSERT_NE(p.control.names, nullptr);
        EXPECT_NE(std::strchr(p.control.names, '\n'), nullptr) << "a long and a short name";
        EXPECT_EQ(std::strlen(p.control.id), 4u);
        EXPECT_TRUE(controlIds.insert(p.control.id).second) << p.control.id << " twice";
        // The effect copies a switch's texts and prints a number with the format: each must be there, and a
        // whole number (an int) takes an integer conversion, the rest (doubles) a floating one.
        const bool onOff = p.scale == Scale::onOff;
        EXPECT_EQ(onOff, p.vst.off && p.vst.on && p.button.off && p.button.on);
        EXPECT_EQ(onOff || p.scale == Scale::ratioStep, p.vst.format == nullptr);
        if (p.vst.format) {
            EXPECT_NE(std::strchr(p.vst.format, p.scale == Scale::whole ? 'd' : 'f'), nullptr);
        }
        // The effect shows a share as maximum × v, and the views step whole numbers and ratio steps by one.
        if (p.scale == Scale::share) {
            EXPECT_EQ(p.minValue, 0.0f);
        }
        if (p.scale == Scale::whole || p.scale == Scale::ratioStep) {
            EXPECT_EQ(std::trunc(p.minValue), p.minValue);
            EXPECT_EQ(std::trunc(p.maxValue), p.maxValue);
        }
    }
    EXPECT_EQ(skw::kParams[skw::kPitchShift].minValue, 0.0f);
    EXPECT_EQ(skw::kParams[skw::kPitchShift].maxValue, float(skw::kNumRatios - 1));
}

// The AudioUnit's time range and the VST build's log figures say the same thing in two ways.
TEST(SkelwingParams, TheTimesLogScaleCoversTheTimesRange) {
    const skw::ParamDef& time = skw::kParams[skw::kTime];
    EXPECT_NEAR(1000.0 * std::exp2(skw::timeExponent(0.0)), time.minValue, 1e-4 * time.minValue);
    EXPECT_NEAR(1000.0 * std::exp2(skw::timeExponent(1.0)), time.maxValue, 1e-4 * time.maxValue);
}

// A note sets its step and octave just off the whole number: as the AudioUnit's own value (single
// precision) and as the VST effect's 0..1 value, both truncate back to the note's.
TEST(SkelwingParams, NoteValuesTruncateToTheNotesStepAndOctave) {
    for (int step = 0; step < skw::kNumRatios; ++step) {
        EXPECT_EQ(int(std::trunc(skw::offWhole<float>(step))), step);
        const float v = float(skw::normalisedStep(skw::offWhole<double>(step)));
        EXPECT_EQ(int(std::trunc(skw::ratioSteps(v))), step);
    }
    const skw::ParamDef& octave = skw::kParams[skw::kOctave];
    for (int o = int(octave.minValue); o <= int(octave.maxValue); ++o) {
        EXPECT_EQ(int(std::trunc(skw::offWhole<float>(o))), o);
        // At the range's ends the value lies just outside 0..1; the engine brings it back, to the same octave.
        const float v = float(skw::normalisedWhole(octave, skw::offWhole<double>(o)));
        EXPECT_EQ(int(std::trunc(skw::wholeValue(octave, v))), o) << v;
    }
}

}  // namespace
