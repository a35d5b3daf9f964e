// The matrix unit as a host sees it: stereo only, status codes, parameters, the channel-count
// property, and the render in place with "encode" read as any non-zero value decoding.
#include <gtest/gtest.h>

#include <AUComponentEntry.h>

#include <cmath>
#include <vector>

#include "matrix.h"

namespace {

// Sets the same channel count on both sides and returns the status of initialising, so that a test
// can expect either success or a refusal.
ComponentResult startUnit(matrix& unit, UInt32 channels) {
    unit.GetInput(0)->SetStreamFormat(CAStreamBasicDescription(44100.0, channels));
    unit.GetOutput(0)->SetStreamFormat(CAStreamBasicDescription(44100.0, channels));
    return unit.DoInitialize();
}

// Renders one frame per buffer through the unit's own buffer lists, in place.
ComponentResult renderFrames(matrix& unit, std::vector<std::vector<float>>& channels) {
    // AudioBufferList declares room for one buffer only, so the list is laid over a block sized by
    // hand. On a 64-bit build two channels need 8 + 2 * 16 = 40 bytes, and 6 doubles give 48.
    // Using doubles also gives the alignment the data pointers need.
    std::vector<double> memory(2 + 2 * channels.size());
    auto* list = reinterpret_cast<AudioBufferList*>(memory.data());
    list->mNumberBuffers = static_cast<UInt32>(channels.size());
    // The first channel sets the frame count, so there must be at least one channel and the others
    // must be as long.
    const UInt32 frames = static_cast<UInt32>(channels[0].size());
    for (size_t c = 0; c < channels.size(); ++c) list->mBuffers[c] = {1, 0, channels[c].data()};
    AudioUnitRenderActionFlags flags = 0;
    // The same list is passed as input and output, which is what makes the render in place.
    return unit.ProcessBufferLists(flags, *list, *list, frames);
}

TEST(MatrixUnit, StereoOnlyAndStatusCodes) {
    // One count on each side of two, each with a fresh unit so that no earlier format is left
    // over.
    for (UInt32 channels : {1u, 3u}) {
        matrix unit(nullptr);
        EXPECT_EQ(startUnit(unit, channels), kAudioUnitErr_FormatNotSupported) << channels;
    }
    matrix unit(nullptr);
    ASSERT_EQ(startUnit(unit, 2), noErr);
    std::vector<std::vector<float>> one{{0.5f}};
    // The unit was started with two channels, yet a list with a single buffer must still be
    // refused at render time, with the sample left alone.
    EXPECT_EQ(renderFrames(unit, one), kAudioUnitErr_FormatNotSupported);
    EXPECT_EQ(one[0][0], 0.5f) << "nothing processed";
    AudioUnitParameterInfo info{};
    // The ids run from 0 to 2, so 3 is the first one past the end. The same query in the input
    // scope fails even for an id that exists globally.
    EXPECT_EQ(unit.GetParameterInfo(kAudioUnitScope_Global, 3, info), kAudioUnitErr_InvalidParameter);
    EXPECT_EQ(unit.GetParameterInfo(kAudioUnitScope_Input, 0, info), kAudioUnitErr_InvalidParameter);
    CFArrayRef strings = nullptr;
    // Id 2 is the on/off parameter; it is described by its Boolean unit and offers no list of
    // value names.
    EXPECT_EQ(unit.GetParameterValueStrings(kAudioUnitScope_Global, 2, &strings), kAudioUnitErr_InvalidProperty);
}

TEST(MatrixUnit, ParametersPropertyAndIdentity) {
    matrix unit(nullptr);
    struct Row {
        const char* name;
        AudioUnitParameterUnit unit;
        float min, max;
    };
    const Row rows[] = {{"mid gain", kAudioUnitParameterUnit_Decibels, -12, 12},
                        {"side gain", kAudioUnitParameterUnit_Decibels, -12, 12},
                        {"encode", kAudioUnitParameterUnit_Boolean, 0, 1}};
    for (AudioUnitParameterID id = 0; id < 3; ++id) {
        AudioUnitParameterInfo info{};
        ASSERT_EQ(unit.GetParameterInfo(kAudioUnitScope_Global, id, info), noErr);
        EXPECT_STREQ(info.name, rows[id].name);
        EXPECT_EQ(info.unit, rows[id].unit);
        EXPECT_EQ(info.minValue, rows[id].min);
        EXPECT_EQ(info.maxValue, rows[id].max);
        // Zero is the default for all three: both gains at 0 dB and the unit encoding.
        EXPECT_EQ(info.defaultValue, 0.0f);
        EXPECT_EQ(unit.GetParameter(id), 0.0f);
    }
    // Both variables start with wrong answers, so the checks pass only if the calls really write
    // to them.
    UInt32 size = 0, channels = 99;
    Boolean writable = true;
    ASSERT_EQ(unit.GetPropertyInfo(64000, kAudioUnitScope_Global, 0, size, writable), noErr);
    EXPECT_EQ(size, 4u);
    EXPECT_FALSE(writable);
    ASSERT_EQ(startUnit(unit, 2), noErr);
    ASSERT_EQ(unit.GetProperty(64000, kAudioUnitScope_Global, 0, &channels), noErr);
    EXPECT_EQ(channels, 2u);
    // Major version in the upper 16 bits, then a byte each for minor and patch: 0x60002 is 6.0.2.
    EXPECT_EQ(unit.Version(), 0x60002);
    ComponentDescription desc{};
    unit.GetUIComponentDescs(&desc);
    using tamblor::au::fourcc;
    EXPECT_EQ(desc.componentType, fourcc("auvw"));
    EXPECT_EQ(desc.componentSubType, fourcc("lrms"));
    EXPECT_EQ(desc.componentManufacturer, fourcc("TMBR"));
}

TEST(MatrixUnit, RendersBothDirections) {
    struct Case {
        float encode, mid, side, l, r, out0, out1;
    };
    // For inputs 0.75 and 0.25 the mid is (0.75 + 0.25) / 2 = 0.5 and the side (0.75 - 0.25) / 2 =
    // 0.25; the -12 dB gain then scales the mid alone.
    const Case cases[] = {
        {0.0f, 0, 0, 1.0f, 0.0f, 0.5f, 0.5f},
        {1.0f, 0, 0, 0.5f, 0.5f, 1.0f, 0.0f},
        {0.5f, 0, 0, 0.5f, 0.5f, 1.0f, 0.0f},  // any non-zero value decodes
        {0.0f, -12, 0, 0.75f, 0.25f, 0.5f * 0.25118864f, 0.25f},
        {0.0f, NAN, 0, 0.75f, 0.25f, 0.5f, 0.25f},  // a NaN gain plays as 0 dB
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "encode " << c.encode << " mid " << c.mid);
        matrix unit(nullptr);
        ASSERT_EQ(startUnit(unit, 2), noErr);
        unit.SetParameter(matrix_ids::kEncodeParam, c.encode);
        unit.SetParameter(matrix_ids::kMidGainParam, c.mid);
        unit.SetParameter(matrix_ids::kSideGainParam, c.side);
        // Two equal frames go in and the second is checked, so a render that stopped after the
        // first frame would fail on the left output.
        std::vector<std::vector<float>> io{{c.l, c.l}, {c.r, c.r}};
        ASSERT_EQ(renderFrames(unit, io), noErr);
        EXPECT_FLOAT_EQ(io[0][1], c.out0);
        EXPECT_FLOAT_EQ(io[1][1], c.out1);
    }
}

}  // namespace
