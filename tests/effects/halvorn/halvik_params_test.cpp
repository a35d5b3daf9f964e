// The compander's parameter table: the VST build's values land on the ranges and defaults the table gives, the
// ratio's slope is one mapping for both builds and the RTAS scale, and the two builds' factory settings are the
// same settings.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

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
        const FactoryValues& v = f.values;
        EXPECT_NEAR(thresholdDb(f.vst[8]), v.threshold, 1e-4f);
        EXPECT_EQ(gainDb(f.vst[2]), v.gain);
        EXPECT_EQ(releaseSeconds(f.vst[4]), v.release);
        EXPECT_NEAR(ratioSlopeAt(f.vst[3]), ratioSlopeAt(ratioPosition(v.ratio)), 1e-5f);
        // The reserved slot carries the preset's learn switch, though the program does not apply it.
        EXPECT_EQ(f.vst[5], v.learnPeak);
        // What every AudioUnit preset sets alike: attack 0, no inversion, no tilt, log scale on, no link.
        EXPECT_EQ(attackSeconds(f.vst[0]), kFactoryShared.attack);
        EXPECT_EQ(f.vst[1], kFactoryShared.invert);
        EXPECT_EQ(tiltDb(f.vst[10]), kFactoryShared.tilt);
        EXPECT_EQ(f.vst[11], kFactoryShared.logScale);
        EXPECT_EQ(f.vst[9], kFactoryShared.stereoLink);
        EXPECT_EQ(f.vst[6], 0.0f);
        EXPECT_EQ(f.vst[7], 0.0f);
    }
}

// The VST form of the factory settings is worked out from their natural units, and must come out as the
// very floats the VST build has always put into its factory programs: hosts keep those programs in their
// sessions and banks.
TEST(HalvikParams, FactoryProgramsKeepTheirSavedFloats) {
    const uint32_t saved[kNumFactory][kVstProgramSlots] = {
        // 0, 0, 0.5, 0.65, 0.2, 1, 0, 0, 0.75, 0, 0.5, 1
        {0x00000000, 0x00000000, 0x3F000000, 0x3F266666, 0x3E4CCCCD, 0x3F800000, 0x00000000, 0x00000000, 0x3F400000,
         0x00000000, 0x3F000000, 0x3F800000},
        // 0, 0, 0.75, 0.35, 0.1, 0, 0, 0, 0.6, 0, 0.5, 1
        {0x00000000, 0x00000000, 0x3F400000, 0x3EB33333, 0x3DCCCCCD, 0x00000000, 0x00000000, 0x00000000, 0x3F19999A,
         0x00000000, 0x3F000000, 0x3F800000},
        // 0, 0, 0.75, 0.35, 0.1, 1, 0, 0, 0.6, 0, 0.5, 1
        {0x00000000, 0x00000000, 0x3F400000, 0x3EB33333, 0x3DCCCCCD, 0x3F800000, 0x00000000, 0x00000000, 0x3F19999A,
         0x00000000, 0x3F000000, 0x3F800000},
    };
    for (int n = 0; n < kNumFactory; ++n) {
        SCOPED_TRACE(kFactory[n].name);
        for (int slot = 0; slot < kVstProgramSlots; ++slot)
            EXPECT_EQ(std::bit_cast<uint32_t>(kFactory[n].vst[size_t(slot)]), saved[n][slot]) << "slot " << slot;
    }
    // Worked out before the program runs: the table is a constant.
    static_assert(kFactory[0].vst[3] == 0.65f && kFactory[1].vst[8] == 0.6f);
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
