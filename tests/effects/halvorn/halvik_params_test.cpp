// The compander's parameter table: the VST build's values land on the ranges and defaults the table gives, the
// ratio's slope is one mapping for both builds and the RTAS scale, and the two builds' factory settings are the
// same settings.
#include <gtest/gtest.h>

#include <cmath>

#include "HalvikParams.h"

using namespace halvik;

namespace {

TEST(HalvikParams, VstValuesSpanTheirRangesAndMeetTheirDefaults) {
    const struct {
        Param p;
        float (*natural)(float v);
    } cases[] = {{kThreshold, thresholdDb},
                 {kAttack, attackSeconds},
                 {kRelease, releaseSeconds},
                 {kGain, gainDb},
                 {kTilt, tiltDb}};
    for (const auto& c : cases) {
        SCOPED_TRACE(kParams[c.p].name.vst);
        const Range r = kParams[c.p].range.vst;
        EXPECT_EQ(c.natural(0.0f), r.min);
        EXPECT_EQ(c.natural(1.0f), r.max);
        float before = c.natural(0.0f);
        for (int i = 1; i <= 1000; ++i) {
            const float now = c.natural(float(i) / 1000.0f);
            ASSERT_GT(now, before) << i;
            before = now;
        }
        EXPECT_EQ(c.natural(vstDefault(c.p)), kParams[c.p].defaultValue.vst);
    }
    // The switches keep v as it is: their defaults are their values.
    for (Param p : {kLearnPeak, kLearnAvg, kReset, kInvert, kLogScale, kStereoLink})
        EXPECT_EQ(vstDefault(p), kParams[p].defaultValue.vst) << kParams[p].name.vst;
}

TEST(HalvikParams, RatioSlopeIsOneMappingForBothBuildsAndTheRtasScale) {
    // The AudioUnit's ratio r: an expander of slope r + 1 from 0 up, a compressor of slope 1 / (1 - r) below.
    for (int i = -32; i <= 32; ++i) {
        const float r = float(i) / 8.0f;
        const float slope = ratioSlopeAt(ratioPosition(r));
        if (r >= 0.0f)
            EXPECT_FLOAT_EQ(slope, r + 1.0f) << r;
        else
            EXPECT_FLOAT_EQ(slope, 1.0f / (1.0f - r)) << r;
    }
    // The VST value reaches 1/5 at the bottom, 1 in the middle and 5 at the top, which the RTAS host shows as -5..5.
    EXPECT_FLOAT_EQ(ratioSlopeAt(0.0f), 0.2f);
    EXPECT_EQ(ratioSlopeAt(0.5f), 1.0f);
    EXPECT_EQ(ratioSlopeAt(1.0f), 5.0f);
    EXPECT_EQ(rtasScale(kRatio).range.max, ratioSlopeAt(1.0f));
    EXPECT_EQ(rtasScale(kRatio).range.min, -ratioSlopeAt(1.0f));
    // Every other control the host shows as the VST build does.
    for (int p = 0; p < kAnalysisWindow; ++p) {
        if (p == kRatio) continue;
        EXPECT_EQ(rtasScale(Param(p)).range.min, kParams[p].range.vst.min) << kParams[p].name.vst;
        EXPECT_EQ(rtasScale(Param(p)).range.max, kParams[p].range.vst.max) << kParams[p].name.vst;
        EXPECT_EQ(rtasScale(Param(p)).digits, kParams[p].digits) << kParams[p].name.vst;
    }
}

// The program record's slots: 0 attack, 1 invert, 2 gain, 3 ratio, 4 release, 5 reserved, 8 threshold,
// 9 stereolink, 10 tilt, 11 log scale.
TEST(HalvikParams, FactorySettingsAreTheSameInBothBuilds) {
    for (const FactorySetting& f : kFactory) {
        SCOPED_TRACE(f.name);
        EXPECT_NEAR(thresholdDb(f.vst[8]), f.au.threshold, 1e-4f);
        EXPECT_EQ(gainDb(f.vst[2]), f.au.gain);
        EXPECT_EQ(releaseSeconds(f.vst[4]), f.au.release);
        EXPECT_NEAR(ratioSlopeAt(f.vst[3]), ratioSlopeAt(ratioPosition(f.au.ratio)), 1e-5f);
        // The reserved slot carries the preset's learn switch, though the program does not apply it.
        EXPECT_EQ(f.vst[5], f.au.learnPeak);
        // What every AudioUnit preset sets alike: attack 0, no inversion, no tilt, log scale on, no link.
        EXPECT_EQ(attackSeconds(f.vst[0]), 0.0f);
        EXPECT_EQ(f.vst[1], 0.0f);
        EXPECT_EQ(tiltDb(f.vst[10]), 0.0f);
        EXPECT_EQ(f.vst[11], 1.0f);
        EXPECT_EQ(f.vst[9], 0.0f);
        EXPECT_EQ(f.vst[6], 0.0f);
        EXPECT_EQ(f.vst[7], 0.0f);
    }
}

// Every control has the names each format asks for, and the switches their editor texts; the AudioUnit's
// analysis window is its own.
TEST(HalvikParams, EveryControlIsNamedInEveryBuild) {
    for (int p = 0; p < kNumParams; ++p) {
        const ParamDef& d = kParams[p];
        ASSERT_NE(d.name.au, nullptr) << p;
        SCOPED_TRACE(d.name.au);
        const bool vst = p != kAnalysisWindow;
        EXPECT_EQ(d.name.vst != nullptr, vst);
        EXPECT_EQ(d.name.rtas != nullptr && d.name.rtasShort != nullptr, vst);
        EXPECT_EQ(d.texts.off != nullptr && d.texts.on != nullptr, d.unit == kUnitBoolean);
    }
}

}  // namespace
