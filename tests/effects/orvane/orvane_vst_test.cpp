// The phase scope's VST effect: identity, its parameters and their round trip, the program name,
// and the analysis run on the host's blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "orvane.h"

namespace {

// Builds a fresh orvane in each test over this host callback, which answers the version query with
// 2400 and every other request with 0, so the effect runs on its own defaults. Parameters go in
// through setParameter and are judged by the sample count and texts they produce. Audio goes
// through processReplacing, after which the history, bit levels and peaks left in the effect are
// read back.
VstIntPtr host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

}  // namespace

TEST(OrvaneEffect, IdentityAndPlaceholders) {
    orvane fx(&host);
    AEffect* e = fx.getAeffect();
    EXPECT_EQ(e->uniqueID, 0x2B6F7A72);
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->numParams, 3);
    EXPECT_EQ(e->numPrograms, 1);
    EXPECT_EQ(fx.getVendorVersion(), 24578);
    EXPECT_EQ(fx.getPlugCategory(), kPlugCategEffect);
    char text[64];
    fx.getEffectName(text);
    EXPECT_STREQ(text, "+orvane");
    // Indices 0 and 1 count towards numParams but hold nothing: a set is dropped and a read gives
    // -1.
    for (VstInt32 i : {0, 1}) {
        fx.setParameter(i, 0.7f);
        EXPECT_EQ(fx.getParameter(i), -1.f);
        fx.getParameterName(i, text);
        EXPECT_STREQ(text, "ERROR");
        fx.getParameterDisplay(i, text);
        EXPECT_STREQ(text, "ERROR");
    }
    EXPECT_EQ(fx.getSampleRate(), 44100.f) << "the decay runs at the default rate until a host sets one";
}

// The count is 10 + 502·x, so 0.5 gives 261 and 1 gives 512. Values outside 0..1 stop at the ends,
// and not-a-number lands on 10.
TEST(OrvaneEffect, DisplayParameter) {
    struct {
        float x;
        int samples;
        const char* display;
    } cases[] = {
        // clang-format off
        {1.0f, 512, "512"},  {0.f, 10, "10"},    {0.5f, 261, "261"},       {2.f, 512, "512"},
        {-1.f, 10, "10"},    {std::numeric_limits<float>::quiet_NaN(), 10, "10"},
        {std::numeric_limits<float>::infinity(), 512, "512"},
        // clang-format on
    };
    orvane fx(&host);
    EXPECT_EQ(fx.getDisplaySamples(), 200);
    char text[64];
    for (auto& k : cases) {
        fx.setParameter(orvane::kDisplay, k.x);
        EXPECT_EQ(fx.getDisplaySamples(), k.samples) << k.x;
        fx.getParameterDisplay(orvane::kDisplay, text);
        EXPECT_STREQ(text, k.display);
    }
    fx.getParameterLabel(orvane::kDisplay, text);
    EXPECT_STREQ(text, "samples");
    fx.getParameterName(orvane::kDisplay, text);
    EXPECT_STREQ(text, "display");
    // A host restoring by setParameter gets back every count it saved.
    for (int d = 10; d <= 512; ++d) {
        // The inverse of the mapping: 261 is sent as 251/502 = 0.5. Setting 0 in between means the
        // count must come from the saved value, and a product cut off just below a whole number
        // would come back one short.
        fx.setParameter(orvane::kDisplay, float(d - 10) / 502.f);
        const float saved = fx.getParameter(orvane::kDisplay);
        fx.setParameter(orvane::kDisplay, 0.f);
        fx.setParameter(orvane::kDisplay, saved);
        ASSERT_EQ(fx.getDisplaySamples(), d);
    }
}

TEST(OrvaneEffect, ProgramNameIsBoundedBothWays) {
    orvane fx(&host);
    char out[64];
    // The fill shows where writing stops: after 23 characters and a terminator, byte 24 must still
    // be x.
    std::memset(out, 'x', sizeof out);
    fx.getProgramName(out);
    EXPECT_STREQ(out, "Default");
    std::string longName(100, 'n');
    fx.setProgramName(longName.data());
    std::memset(out, 'x', sizeof out);
    fx.getProgramName(out);
    EXPECT_EQ(std::strlen(out), 23u) << "a host's 24-byte buffer";
    EXPECT_EQ(out[24], 'x');
}

TEST(OrvaneEffect, ProcessesLikeTheSharedAnalysis) {
    orvane fx(&host);
    std::vector<float> l(1024), r(1024);
    for (size_t i = 0; i < l.size(); ++i) {
        // As 24-bit two's complement -0.5 is 0xC00000 and 0.5 is 0x400000, so bit 23 flips at each
        // sample while bit 22 changes at the first one and then stays set.
        l[i] = (i % 2) ? 0.5f : -0.5f;
        r[i] = float(i) / 2048.f;
    }
    std::vector<float> ol(1024), orr(1024);
    float* in[2] = {l.data(), r.data()};
    float* out[2] = {ol.data(), orr.data()};
    fx.processReplacing(in, out, 1024);
    EXPECT_EQ(ol, l);
    EXPECT_EQ(orr, r);
    // A long block keeps its first 512 samples.
    EXPECT_EQ(std::vector<float>(fx.historyL, fx.historyL + 512), std::vector<float>(l.begin(), l.begin() + 512));
    EXPECT_EQ(fx.historyR[511], r[511]);
    float levelsL[24], levelsR[24];
    fx.getBitLevels(levelsL, levelsR);
    EXPECT_EQ(levelsL[23], 1.f);
    EXPECT_EQ(levelsL[22], 2.f / 1024) << "once, from the silence before the block";
    EXPECT_EQ(fx.getPeak(0), 0.5f);
    EXPECT_EQ(fx.getPeak(2), 0.f);

    // In place, at a rate of 0, with an empty block: levels kept, peaks finite.
    fx.setSampleRate(0.f);
    // An empty block gives the peak no time to decay, so it must still be exactly 0.5 afterwards.
    fx.processReplacing(in, in, 0);
    fx.getBitLevels(levelsL, levelsR);
    EXPECT_EQ(levelsL[23], 1.f);
    EXPECT_EQ(fx.getPeak(0), 0.5f);
    // With frames to decay over, a division by the rate of 0 would show here as a peak that is not
    // finite.
    fx.processReplacing(in, in, 64);
    EXPECT_TRUE(std::isfinite(fx.getPeak(0)));
    EXPECT_TRUE(std::isfinite(fx.getPeak(1)));
}
