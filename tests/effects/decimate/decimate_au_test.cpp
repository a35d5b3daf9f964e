// The decimator unit as a host sees it: channel tables, status codes, parameters, the channel
// count property, latency, and the render in place through the unit's buffer lists.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include <AUComponentEntry.h>

#include "decimate.h"

namespace {

// A buffer list over caller-owned channels.
class Lists {
public:
    // AudioBufferList declares a single trailing buffer, so the block is sized for the header plus
    // one AudioBuffer per channel. Only pointers into the caller's vectors are stored: these must
    // outlive the list and must not be resized while it is in use.
    explicit Lists(std::vector<std::vector<float>>& channels)
        : memory_(offsetof(AudioBufferList, mBuffers) + sizeof(AudioBuffer) * channels.size()) {
        list_ = reinterpret_cast<AudioBufferList*>(memory_.data());
        list_->mNumberBuffers = static_cast<UInt32>(channels.size());
        // One channel per buffer, with the byte size left at 0 so that render can check that the
        // unit fills it in.
        for (size_t c = 0; c < channels.size(); ++c) list_->mBuffers[c] = {1, 0, channels[c].data()};
    }
    AudioBufferList& operator*() { return *list_; }

private:
    // Doubles give the storage an alignment that suits the list's pointers; the count is in bytes,
    // so the block is larger than needed.
    std::vector<double> memory_;
    AudioBufferList* list_;
};

// Holds one unit that starts uninitialized. Tests call start() to set formats and initialize, then
// render(), which overwrites the channels it is given.
class DecimateUnit : public testing::Test {
protected:
    // Both sides get the same format before DoInitialize, which is where the channel count is
    // accepted or refused.
    ComponentResult start(UInt32 channels, Float64 rate = 44100.0) {
        unit.GetInput(0)->SetStreamFormat(CAStreamBasicDescription(rate, channels));
        unit.GetOutput(0)->SetStreamFormat(CAStreamBasicDescription(rate, channels));
        return unit.DoInitialize();
    }
    // Passes one list as input and output, so the result replaces the input. The frame count comes
    // from the first channel, so there must be at least one and the others must be as long.
    ComponentResult render(std::vector<std::vector<float>>& channels) {
        Lists list(channels);
        const UInt32 frames = static_cast<UInt32>(channels[0].size());
        AudioUnitRenderActionFlags flags = 0;
        const ComponentResult r = unit.ProcessBufferLists(flags, *list, *list, frames);
        // The byte size is checked only after success, since a refused render need not set it.
        if (r == noErr) {
            for (size_t c = 0; c < channels.size(); ++c) EXPECT_EQ((*list).mBuffers[c].mDataByteSize, frames * 4);
        }
        return r;
    }
    decimate unit{nullptr};
};

TEST_F(DecimateUnit, AcceptsMonoAndStereoOnly) {
    const std::pair<UInt32, ComponentResult> cases[] = {{1, noErr}, {2, noErr}, {3, kAudioUnitErr_FormatNotSupported}};
    for (const auto& [channels, expected] : cases) {
        // A new unit for each count, so an earlier initialization cannot affect the next result.
        decimate u(nullptr);
        u.GetInput(0)->SetStreamFormat(CAStreamBasicDescription(44100.0, channels));
        u.GetOutput(0)->SetStreamFormat(CAStreamBasicDescription(44100.0, channels));
        EXPECT_EQ(u.DoInitialize(), expected) << channels << " channels";
    }
}

TEST_F(DecimateUnit, StatusCodes) {
    // Has to come before start(), as the same call succeeds once the unit is initialized.
    EXPECT_EQ(unit.Reset(kAudioUnitScope_Global, 0), kAudioUnitErr_Uninitialized);
    AudioUnitParameterInfo info{};
    // The unit has parameters 0 and 1, so 2 is the first index past the end.
    EXPECT_EQ(unit.GetParameterInfo(kAudioUnitScope_Global, 2, info), kAudioUnitErr_InvalidParameter);
    EXPECT_EQ(unit.GetParameterInfo(kAudioUnitScope_Input, 0, info), kAudioUnitErr_InvalidParameter);
    CFArrayRef strings = nullptr;
    EXPECT_EQ(unit.GetParameterValueStrings(kAudioUnitScope_Global, 0, &strings), kAudioUnitErr_InvalidProperty);
    ASSERT_EQ(start(2), noErr);
    EXPECT_EQ(unit.Reset(kAudioUnitScope_Global, 0), noErr);
    // The unit is initialized for two channels, so a list of three must be refused before any
    // sample is touched.
    std::vector<std::vector<float>> three(3, std::vector<float>(64, 0.5f));
    EXPECT_EQ(render(three), kAudioUnitErr_FormatNotSupported);
    for (const auto& c : three) EXPECT_EQ(c[0], 0.5f) << "nothing processed";
}

TEST_F(DecimateUnit, ParametersAndIdentity) {
    struct Row {
        const char* name;
        float min, max, def;
    };
    const Row rows[] = {{"depth", 0, 5, 5}, {"average", 0, 8, 0}};
    for (AudioUnitParameterID id = 0; id < 2; ++id) {
        AudioUnitParameterInfo info{};
        ASSERT_EQ(unit.GetParameterInfo(kAudioUnitScope_Global, id, info), noErr);
        EXPECT_STREQ(info.name, rows[id].name);
        EXPECT_EQ(info.unit, kAudioUnitParameterUnit_Generic);
        EXPECT_EQ(info.minValue, rows[id].min);
        EXPECT_EQ(info.maxValue, rows[id].max);
        EXPECT_EQ(info.defaultValue, rows[id].def);
        EXPECT_EQ(unit.GetParameter(id), rows[id].def);
        EXPECT_TRUE(info.flags & kAudioUnitParameterFlag_IsReadable);
        EXPECT_TRUE(info.flags & kAudioUnitParameterFlag_IsWritable);
        EXPECT_TRUE(info.flags & kAudioUnitParameterFlag_HasCFNameString);
    }
    EXPECT_EQ(unit.Version(), 0x60002);
    EXPECT_FALSE(unit.SupportsTail());
    ASSERT_EQ(unit.GetNumCustomUIComponents(), 1);
    ComponentDescription desc{};
    unit.GetUIComponentDescs(&desc);
    using tamblor::au::fourcc;
    EXPECT_EQ(desc.componentType, fourcc("auvw"));
    EXPECT_EQ(desc.componentSubType, fourcc("10mt"));
    EXPECT_EQ(desc.componentManufacturer, fourcc("TMBR"));
}

TEST_F(DecimateUnit, ChannelCountAndLatency) {
    UInt32 size = 0;
    Boolean writable = true;
    ASSERT_EQ(unit.GetPropertyInfo(64000, kAudioUnitScope_Global, 0, size, writable), noErr);
    EXPECT_EQ(size, 4u);
    EXPECT_FALSE(writable);
    // Neither 0 nor 1, so both readings below prove that the property was written.
    UInt32 channels = 99;
    ASSERT_EQ(unit.GetProperty(64000, kAudioUnitScope_Global, 0, &channels), noErr);
    EXPECT_EQ(channels, 0u) << "before Initialize";
    ASSERT_EQ(start(1), noErr);
    ASSERT_EQ(unit.GetProperty(64000, kAudioUnitScope_Global, 0, &channels), noErr);
    EXPECT_EQ(channels, 1u);
    // One block of 256 frames, about 5.8 ms at this rate.
    EXPECT_DOUBLE_EQ(unit.GetLatency(), 256.0 / 44100.0);
}

// Depth 1 keeps 2^1 = 2 bits, which floors each sample to a multiple of 0.5: 0.7 becomes 0.5 and
// -0.1 becomes -0.5. The 600 frames span two full blocks and part of a third, so block changes
// inside one render are covered.
TEST_F(DecimateUnit, RendersInPlaceOneBlockLate) {
    ASSERT_EQ(start(2), noErr);
    unit.SetParameter(decimator::kDepthParam, 1.0f);
    std::vector<std::vector<float>> io{std::vector<float>(600, 0.7f), std::vector<float>(600, -0.1f)};
    ASSERT_EQ(render(io), noErr);
    for (size_t n = 0; n < 600; ++n) {
        ASSERT_EQ(io[0][n], n < 256 ? 0.0f : 0.5f) << n;
        ASSERT_EQ(io[1][n], n < 256 ? 0.0f : -0.5f) << n;
    }
    // Mono renders the one buffer it is given.
    decimate mono(nullptr);
    mono.GetInput(0)->SetStreamFormat(CAStreamBasicDescription(44100.0, 1));
    mono.GetOutput(0)->SetStreamFormat(CAStreamBasicDescription(44100.0, 1));
    ASSERT_EQ(mono.DoInitialize(), noErr);
    std::vector<std::vector<float>> one{std::vector<float>(300, 0.25f)};
    Lists list(one);
    AudioUnitRenderActionFlags flags = 0;
    ASSERT_EQ(mono.ProcessBufferLists(flags, *list, *list, 300), noErr);
    // The last frame of the silent first block, followed by the first frame of delayed input.
    EXPECT_EQ(one[0][255], 0.0f);
    EXPECT_EQ(one[0][256], 0.25f);
}

// The unit takes the parameters into the engine only when they changed: a change between renders,
// and the settings after a new Initialize, must still reach the output.
TEST_F(DecimateUnit, SettingsFollowChangesBetweenRendersAndReinitialisation) {
    ASSERT_EQ(start(1), noErr);
    // Each step renders one block of 0.7; a block plays the render after it was gathered, under the
    // depth it was gathered with.
    auto block = [&]() {
        // Exactly one engine block, so each call plays what the previous call gathered, and one
        // sample is enough to tell the depth.
        std::vector<std::vector<float>> io{std::vector<float>(256, 0.7f)};
        EXPECT_EQ(render(io), noErr);
        return io[0][0];
    };
    unit.SetParameter(decimator::kDepthParam, 1.0f);
    block();
    // Set after a block was gathered at depth 1, so the next call still plays 0.5 and only the one
    // after it shows 0.7.
    unit.SetParameter(decimator::kDepthParam, 5.0f);
    EXPECT_EQ(block(), 0.5f);
    EXPECT_EQ(block(), 0.7f);
    unit.SetParameter(decimator::kDepthParam, 1.0f);
    // Plays the last block gathered at depth 5, so its result is ignored.
    block();
    EXPECT_EQ(block(), 0.5f);
    // Initialize starts the engine afresh; the depth, unchanged since, still applies.
    unit.DoCleanup();
    // A change check that remembered the old depth across this call would skip it, and the new
    // engine would run without depth 1.
    ASSERT_EQ(unit.DoInitialize(), noErr);
    // The new engine plays silence first; the block gathered here is the one checked next.
    block();
    EXPECT_EQ(block(), 0.5f);
}

}  // namespace
