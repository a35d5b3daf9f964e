// The compander's parameter table, as the builds rely on it: defaults inside their ranges, every
// parameter placed once in each build without gaps, and complete RTAS controls and switch captions.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "CompandParams.h"

namespace {

namespace P = compandparams;

// The VST effect's first program holds the normalised defaults: each maps back onto its default.
TEST(CompandParams, DefaultsLieInTheirRanges) {
    for (const P::ParamDef& p : P::kParams) {
        SCOPED_TRACE(p.name);
        EXPECT_LT(p.minValue, p.maxValue);
        EXPECT_GE(p.defaultValue, p.minValue);
        EXPECT_LE(p.defaultValue, p.maxValue);
        const float x = P::normalisedDefault(p);
        EXPECT_GE(x, 0.0f);
        EXPECT_LE(x, 1.0f);
        EXPECT_NEAR(P::valueAt(p, x), p.defaultValue, 1e-6 * (p.maxValue - p.minValue));
    }
}

// The AudioUnit answers ids 0 up to its count; the VST effect uses indices 2 to 9, and its RTAS
// shell's control k drives parameter k. A gap or a repeat would leave an id or a control without a
// parameter.
TEST(CompandParams, EachBuildPlacesEveryParameterOnce) {
    std::set<int> au, vst;
    for (const P::ParamDef& p : P::kParams) {
        if (p.auId >= 0) {
            EXPECT_TRUE(au.insert(p.auId).second) << p.name;
        }
        if (p.vstIndex >= 0) {
            EXPECT_TRUE(vst.insert(p.vstIndex).second) << p.name;
        }
    }
    ASSERT_EQ(au.size(), 9u);
    EXPECT_EQ(*au.begin(), 0);
    EXPECT_EQ(*au.rbegin(), 8);
    EXPECT_EQ(P::auParamCount(), 9);
    ASSERT_EQ(vst.size(), 8u);
    EXPECT_EQ(*vst.begin(), 2);
    EXPECT_EQ(*vst.rbegin(), 9);
    for (int id = 0; id < 9; ++id) EXPECT_NE(P::auParam(id), nullptr) << id;
    EXPECT_EQ(P::auParam(9), nullptr);
    EXPECT_EQ(P::vstParam(1), nullptr);
    EXPECT_EQ(P::vstParam(10), nullptr);
}

// Every VST parameter is an RTAS control with a four-char id and a "name\nshort name"; a switch
// has both captions and the 0..1 range its 0.5 split assumes.
TEST(CompandParams, ControlsAndSwitchesAreComplete) {
    for (const P::ParamDef& p : P::kParams) {
        SCOPED_TRACE(p.name);
        ASSERT_NE(p.label, nullptr);
        if (p.vstIndex >= 0) {
            EXPECT_EQ(std::strlen(p.rtas.id), 4u);
            ASSERT_NE(p.rtas.name, nullptr);
            EXPECT_NE(std::strchr(p.rtas.name, '\n'), nullptr);
        }
        if (p.display == P::Display::onOff) {
            EXPECT_NE(p.offCaption, nullptr);
            EXPECT_NE(p.onCaption, nullptr);
            EXPECT_EQ(p.minValue, 0.0);
            EXPECT_EQ(p.maxValue, 1.0);
        }
    }
}

// The VST effect's program record keeps the switches first, then the levels, each in the rows' order:
// linked, detector, ratio, threshold, attack, release, makeup, knee. Every VST parameter has one slot.
TEST(CompandParams, ProgramSlotsFollowTheRecord) {
    const P::Param record[] = {P::kStereoLinked, P::kRmsOrPeak, P::kRatio,      P::kThreshold,
                               P::kAttack,       P::kRelease,   P::kMakeupGain, P::kSoftKnee};
    ASSERT_EQ(P::vstParamCount(), 8);
    for (int slot = 0; slot < 8; ++slot) EXPECT_EQ(P::programSlot(P::kParams[record[slot]]), slot) << slot;
    EXPECT_EQ(P::programSlot(P::kParams[P::kAnalysisWindow]), -1);
    EXPECT_EQ(P::firstVstIndex(), 2);
    EXPECT_EQ(P::lastVstIndex(), 9);
}

}  // namespace
