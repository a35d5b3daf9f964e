// compand-au in the program's AudioUnit host: identity, parameters, the display record and its
// announcements, channel layouts, reset, the error codes and the output against the core.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "CompandCore.h"
#include "CompandIds.h"
#include "auhost.h"
#include "testsupport.h"

using namespace compand;
using tamblor::host::AUBundle;
using tamblor::host::AUUnit;

namespace {

// The static is filled on the first call and shared by all tests after it, so the module is loaded
// once. RTLD_NOLOAD finds the copy already mapped and RTLD_NODELETE pins it; the handle from that
// second dlopen is deliberately never closed.
std::shared_ptr<AUBundle> bundle() {
    static std::shared_ptr<AUBundle> b = [] {
        std::string error;
        auto loaded = AUBundle::load(tamblor::test::bundlePath("compand-au"), error);
        // Keep the module mapped to the end, as a host does: what its libraries cache for the
        // process would otherwise read as leaks once it is unloaded.
        dlopen(tamblor::test::bundlePath("compand-au").c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return loaded;
    }();
    return b;
}

// With channels at 0 the unit is opened but neither given a format nor initialised, which the
// tests of the uninitialised state need. Any failing step returns null, so callers assert the
// pointer before using it.
std::unique_ptr<AUUnit> openUnit(UInt32 channels = 2, double rate = 44100.0) {
    std::string error;
    auto unit = AUUnit::open(bundle(), error);
    if (!unit) return nullptr;
    // The format has to be set before initialising, and the same channel count goes to the input
    // and the output.
    if (channels && (unit->setFormat(rate, channels, channels) != noErr || unit->initialize() != noErr)) return nullptr;
    return unit;
}

// The size is a by-value parameter because the call takes its address as an in-out argument. A
// caller can pass a smaller size to play a buffer that is too short.
ComponentResult readRecord(AUUnit& u, DisplayRecord& r, UInt32 size = sizeof(DisplayRecord)) {
    return AudioUnitGetProperty(u.unit(), kDisplayProperty, kAudioUnitScope_Global, 0, &r, &size);
}

// Renders the channels of `in` in blocks; returns the output.
std::vector<std::vector<float>> render(AUUnit& u, const std::vector<std::vector<float>>& in, UInt32 block,
                                       ComponentResult* status = nullptr) {
    // The length is taken from the first channel, so there must be at least one and the others
    // must be as long.
    const size_t n = in[0].size(), ch = in.size();
    std::vector<std::vector<float>> out(ch, std::vector<float>(n));
    for (size_t pos = 0; pos < n; pos += block) {
        // The last block takes what is left: 8192 frames in blocks of 333 make 24 full blocks and
        // one of 200.
        const UInt32 frames = static_cast<UInt32>(std::min<size_t>(block, n - pos));
        std::vector<const float*> ip(ch);
        std::vector<float*> op(ch);
        for (size_t c = 0; c < ch; ++c) {
            ip[c] = in[c].data() + pos;
            op[c] = out[c].data() + pos;
        }
        const ComponentResult r = u.render(ip.data(), UInt32(ch), op.data(), UInt32(ch), frames, false);
        // Holds the result of the last block tried. Rendering stops at the first error, and the
        // rest of the output keeps the zeros it was created with.
        if (status) *status = r;
        if (r != noErr) break;
    }
    return out;
}

// Counts property announcements. The tests declare it after the unit, so it is destroyed first;
// they remove the listener before returning so that the unit holds no pointer to a dead counter.
struct Counter {
    int calls = 0;
    static void listener(void* self, AudioUnit, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement) {
        ++static_cast<Counter*>(self)->calls;
    }
};

TEST(CompandAU, ParameterTable) {
    auto unit = openUnit(0);
    ASSERT_TRUE(unit);
    struct Row {
        const char* name;
        AudioUnitParameterUnit unit;
        float min, max, def;
    };
    // The row index is the parameter ID, so the order must follow the ID enumeration. The values
    // are compared exactly, with no tolerance.
    const Row rows[kNumParams] = {
        // clang-format off
        {"ratio", 0, -39, 3, 0},          {"threshold", 13, -60, 0, -40}, {"attack", 24, 1, 100, 20},
        {"release", 4, 0.1f, 2, 0.5f},    {"makeup gain", 13, 0, 60, 0},  {"soft knee", 0, 0, 1, 0},
        {"stereo linked", 2, 0, 1, 0},    {"rms or peak level", 2, 0, 1, 0},
        {"analysis window", 24, 10, 1000, 100},
        // clang-format on
    };
    for (UInt32 id = 0; id < kNumParams; ++id) {
        AudioUnitParameterInfo info{};
        UInt32 size = sizeof info;
        ASSERT_EQ(AudioUnitGetProperty(unit->unit(), kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, id,
                                       &info, &size),
                  noErr);
        EXPECT_STREQ(info.name, rows[id].name);
        EXPECT_EQ(info.unit, rows[id].unit);
        EXPECT_EQ(info.minValue, rows[id].min);
        EXPECT_EQ(info.maxValue, rows[id].max);
        EXPECT_EQ(info.defaultValue, rows[id].def);
        EXPECT_EQ(info.flags, 0xC8000000u);
        // The unit has only been opened, so its current values must already be the defaults.
        EXPECT_EQ(unit->getParameter(id), rows[id].def);
    }
    AudioUnitParameterInfo info{};
    UInt32 size = sizeof info;
    // Valid IDs run from 0 to 8, which makes 9 the first one the unit must refuse.
    EXPECT_EQ(
        AudioUnitGetProperty(unit->unit(), kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, 9, &info, &size),
        kAudioUnitErr_InvalidParameter);
}

TEST(CompandAU, PropertiesAndErrorCodes) {
    auto unit = openUnit(0);
    ASSERT_TRUE(unit);
    AudioUnit au = unit->unit();
    DisplayRecord r{};
    // Without initialisation there is no record to read and nothing to reset, yet the channel
    // count below does answer, with 0.
    EXPECT_EQ(readRecord(*unit, r), kAudioUnitErr_Uninitialized);
    EXPECT_EQ(AudioUnitReset(au, kAudioUnitScope_Global, 0), kAudioUnitErr_Uninitialized);
    // Starts at 99 so that the 0 expected below must have come from the unit.
    UInt32 channels = 99, size = 4;
    EXPECT_EQ(AudioUnitGetProperty(au, kChannelCountProperty, kAudioUnitScope_Global, 0, &channels, &size), noErr);
    EXPECT_EQ(channels, 0u);

    ASSERT_EQ(unit->setFormat(44100, 2, 2), noErr);
    ASSERT_EQ(unit->initialize(), noErr);
    EXPECT_EQ(AudioUnitGetProperty(au, kChannelCountProperty, kAudioUnitScope_Global, 0, &channels, &size), noErr);
    EXPECT_EQ(channels, 2u);
    EXPECT_EQ(readRecord(*unit, r), noErr);
    EXPECT_EQ(r.channels, 2);
    EXPECT_EQ(r.sampleRate, 44100.0f);
    // No audio has run yet: a fresh record already counts as new data, and its gain is 1, meaning
    // no change.
    EXPECT_EQ(r.newData, 1);
    EXPECT_EQ(r.gainL, 1.0f);

    // Short buffers and writes to the read-only ones.
    EXPECT_EQ(readRecord(*unit, r, 35), kAudioUnitErr_InvalidPropertyValue);
    // The channel count takes four bytes, so three must be refused.
    size = 3;
    EXPECT_EQ(AudioUnitGetProperty(au, kChannelCountProperty, kAudioUnitScope_Global, 0, &channels, &size),
              kAudioUnitErr_InvalidPropertyValue);
    EXPECT_EQ(AudioUnitSetProperty(au, kDisplayProperty, kAudioUnitScope_Global, 0, &r, sizeof r),
              kAudioUnitErr_PropertyNotWritable);
    EXPECT_EQ(AudioUnitSetProperty(au, kChannelCountProperty, kAudioUnitScope_Global, 0, &channels, 4),
              kAudioUnitErr_PropertyNotWritable);
    // The reset properties are accepted and change nothing.
    const UInt8 one = 1;
    for (AudioUnitPropertyID id : {kResetRMSProperty, kResetPeakProperty})
        EXPECT_EQ(AudioUnitSetProperty(au, id, kAudioUnitScope_Global, 0, &one, 1), noErr);

    const auto descs = unit->views();
    ASSERT_EQ(descs.size(), 1u);
    EXPECT_EQ(descs[0].componentSubType, 0x74626370u);  // 'tbcp'
    // The four bytes are the characters 'TMBR'.
    EXPECT_EQ(descs[0].componentManufacturer, 0x544D4252u);
}

TEST(CompandAU, FewerBuffersThanChannelsRenderNothing) {
    auto unit = openUnit(2);
    ASSERT_TRUE(unit);
    // Laid out like an AudioBufferList that holds one buffer, so it can be cast to one below. The
    // buffer has room for 64 floats, but the unit was opened for two channels.
    struct {
        UInt32 count;
        AudioBuffer buffers[1];
    } list{1, {{1, 64 * 4, nullptr}}};
    std::vector<float> data(64, 0.5f);
    list.buffers[0].mData = data.data();
    // The base refuses the list before the unit sees it; the unit's own check stands behind it.
    AudioUnitRenderActionFlags flags = 0;
    AudioTimeStamp ts{};
    // Declares the sample time, left at 0, to be the field of the time stamp that is filled in.
    ts.mFlags = kAudioTimeStampSampleTimeValid;
    EXPECT_EQ(AudioUnitRender(unit->unit(), &flags, &ts, 0, 64, reinterpret_cast<AudioBufferList*>(&list)),
              kAudioUnitErr_FormatNotSupported);
}

// The record announces itself on the ninth 512-frame slice at 100 ms and 44.1 kHz, then on every
// ninth; the peaks hold between announcements and fall by 0.7 at each.
TEST(CompandAU, AnnouncementsAndPeakHold) {
    auto unit = openUnit(2);
    ASSERT_TRUE(unit);
    Counter counter;
    ASSERT_EQ(AudioUnitAddPropertyListener(unit->unit(), kDisplayProperty, &Counter::listener, &counter), noErr);
    std::vector<std::vector<float>> in(2, std::vector<float>(512, 0.0f));
    // One impulse per channel, at different places and of opposite sign, so the peaks tell the
    // channels apart and must come from absolute values.
    in[0][10] = 0.5f;
    in[1][20] = -0.25f;
    for (int slice = 1; slice <= 18; ++slice) {
        render(*unit, in, 512);
        // 100 ms at 44.1 kHz is 4410 frames. Eight slices make 4096, nine make 4608, so the ninth
        // is the first to pass the window. The integer division expects 0 calls up to slice 8, 1
        // from slice 9 and 2 at slice 18.
        EXPECT_EQ(counter.calls, slice / 9) << slice;
        // The last slice before the first announcement, when the peaks have not yet decayed.
        if (slice == 8) {
            DisplayRecord r{};
            ASSERT_EQ(readRecord(*unit, r), noErr);
            EXPECT_EQ(r.inPeakL, 0.5f);
            EXPECT_EQ(r.inPeakR, 0.25f);
        }
    }
    DisplayRecord r{};
    ASSERT_EQ(readRecord(*unit, r), noErr);
    EXPECT_NEAR(r.inPeakL, 0.5f * 0.7f, 1e-6);  // re-raised to 0.5 by each slice, then decayed once
    AudioUnitRemovePropertyListenerWithUserData(unit->unit(), kDisplayProperty, &Counter::listener, &counter);
}

TEST(CompandAU, MonoDuplicatesPeaksAndKeepsRightGain) {
    auto unit = openUnit(1);
    ASSERT_TRUE(unit);
    // The parameter -39 maps to a ratio of 1/40, close to a limiter above the threshold, so the
    // gain drops clearly.
    unit->setParameter(kRatio, -39);
    std::vector<std::vector<float>> in(1, std::vector<float>(4096));
    // About 126 samples per cycle with a peak near -2 dB, far above the default threshold of -40
    // dB.
    for (size_t i = 0; i < 4096; ++i) in[0][i] = 0.8f * std::sin(0.05f * float(i));
    render(*unit, in, 512);
    DisplayRecord r{};
    ASSERT_EQ(readRecord(*unit, r), noErr);
    EXPECT_EQ(r.channels, 1);
    EXPECT_EQ(r.inPeakL, r.inPeakR);
    EXPECT_EQ(r.outPeakL, r.outPeakR);
    // The left gain has fallen while the right stays at its starting value of 1: with one channel
    // the peaks are copied across, the gain is not.
    EXPECT_LT(r.gainL, 0.5f);
    EXPECT_EQ(r.gainR, 1.0f);
}

TEST(CompandAU, FourChannelsProcessTheFirstOnly) {
    auto unit = openUnit(4);
    ASSERT_TRUE(unit);
    unit->setParameter(kRatio, -39);
    // Besides the ratio, a makeup of 6 dB would by itself show on any channel that went through
    // the gain stage.
    unit->setParameter(kMakeupGain, 6);
    std::vector<std::vector<float>> in(4, std::vector<float>(2048));
    tamblor::test::Noise noise(tamblor::test::seed(), 0.7f);
    for (auto& c : in) noise.fill(c);
    const auto out = render(*unit, in, 256);
    // Exact equality: channels 1 to 3 must pass through bit for bit.
    for (int c = 1; c < 4; ++c) EXPECT_EQ(out[c], in[c]) << c;
    EXPECT_NE(out[0], in[0]);
}

// Output equals the core driven the same way (mono and both stereo paths).
TEST(CompandAU, OutputEqualsTheCore) {
    for (int linked : {0, 1})
        for (UInt32 channels : {1u, 2u}) {
            SCOPED_TRACE(std::to_string(channels) + (linked ? " linked" : ""));
            auto unit = openUnit(channels, 48000);
            ASSERT_TRUE(unit);
            // IDs and values share one float array; the IDs are small whole numbers, so the cast
            // back is exact.
            const float values[][2] = {{kRatio, -20},    {kThreshold, -30}, {kAttack, 5},   {kRelease, 0.2f},
                                       {kMakeupGain, 3}, {kSoftKnee, 0.5f}, {kRmsOrPeak, 1}};
            for (auto& v : values) unit->setParameter(AudioUnitParameterID(v[0]), v[1]);
            unit->setParameter(kStereoLinked, float(linked));

            // The core gets the same settings by hand, converted as the unit has to convert them.
            // The rebuild comes last because the tables are made from the ratio, threshold and
            // knee set before it.
            CompandCore core;
            core.CompInit();
            core.ratio = CompandCore::ratioFromParameter(-20);
            core.threshold = -30;
            core.softKnee = 0.5f;
            core.attackCoef = CompandCore::attackCoefficient(5, 48000);
            core.releaseCoef = CompandCore::releaseCoefficient(0.2f, 48000);
            core.makeup = CompandCore::makeupFromDb(3);
            core.detectorMode = 1;
            core.linked = linked;
            core.rebuildIfPending();

            std::vector<std::vector<float>> in(channels, std::vector<float>(8192));
            tamblor::test::Noise noise(tamblor::test::seed(), 0.9f);
            // 1500 loud samples alternate with 1500 that are 40 dB lower, so the envelope goes
            // through both attack and release.
            for (auto& c : in)
                for (size_t i = 0; i < c.size(); ++i) c[i] = noise.next() * (i % 3000 < 1500 ? 1.0f : 0.01f);
            // The unit renders in blocks of 333 while the core takes all 8192 frames in one call.
            // Exact equality therefore also proves that state carries over from block to block and
            // that the division into blocks does not matter.
            const auto out = render(*unit, in, 333);
            std::vector<std::vector<float>> expect(channels, std::vector<float>(8192));
            core.CompProcess(in[0].data(), channels == 2 ? in[1].data() : nullptr, expect[0].data(),
                             channels == 2 ? expect[1].data() : nullptr, 8192, channels);
            for (UInt32 c = 0; c < channels; ++c) EXPECT_EQ(out[c], expect[c]) << c;
        }
}

TEST(CompandAU, ResetClearsMetersAndRmsButKeepsTheGain) {
    auto unit = openUnit(2);
    ASSERT_TRUE(unit);
    unit->setParameter(kRatio, -39);
    unit->setParameter(kRmsOrPeak, 1);
    std::vector<std::vector<float>> in(2, std::vector<float>(2048, 0.5f));
    // Four slices make 2048 frames, fewer than the 4410 of the window, so no announcement is due
    // yet and the record holds undecayed peaks.
    render(*unit, in, 512);
    DisplayRecord before{}, after{};
    ASSERT_EQ(readRecord(*unit, before), noErr);
    // Added after the rendering, so the one call expected can come only from the reset.
    Counter counter;
    AudioUnitAddPropertyListener(unit->unit(), kDisplayProperty, &Counter::listener, &counter);
    EXPECT_EQ(AudioUnitReset(unit->unit(), kAudioUnitScope_Global, 0), noErr);
    EXPECT_EQ(counter.calls, 1);
    ASSERT_EQ(readRecord(*unit, after), noErr);
    EXPECT_EQ(after.inPeakL, 0.0f);
    EXPECT_EQ(after.outPeakR, 0.0f);
    EXPECT_EQ(after.gainL, before.gainL);
    // Shows that the gain really was reduced before the reset; otherwise the equality above could
    // hold with both at 1.
    EXPECT_LT(after.gainL, 0.5f);
    AudioUnitRemovePropertyListenerWithUserData(unit->unit(), kDisplayProperty, &Counter::listener, &counter);
}

// Values no host should send: they neither stop the audio nor stay in the unit once mended.
TEST(CompandAU, ParametersThatAreNoNumberArePassedOver) {
    auto unit = openUnit(2);
    ASSERT_TRUE(unit);
    // A strong ratio keeps the gain stage at work, so a broken threshold or envelope would reach
    // the output.
    unit->setParameter(kRatio, -39);
    std::vector<std::vector<float>> in(2, std::vector<float>(4096));
    tamblor::test::Noise(tamblor::test::seed(), 0.5f).fill(in[0]);
    tamblor::test::Noise(tamblor::test::seed() + 1, 0.5f).fill(in[1]);
    render(*unit, in, 512);
    // No good value is put back between rounds, so whatever the unit lets through would pile up.
    // The two switches, linking and detector, are not part of this list.
    for (AudioUnitParameterID id : {kRatio, kThreshold, kAttack, kRelease, kMakeupGain, kSoftKnee, kAnalysisWindow})
        for (float bad : {NAN, INFINITY, -INFINITY}) {
            unit->setParameter(id, bad);
            for (const auto& c : render(*unit, in, 512))
                for (float x : c) ASSERT_TRUE(std::isfinite(x)) << id << " " << bad;
        }
    // A release of -1 s gives 10^(1/44100), about 1.00005 per sample. Unclamped, the envelope
    // would grow without end instead of falling.
    unit->setParameter(kRelease, -1.0f);  // a factor above 1 before the clamp
    for (const auto& c : render(*unit, in, 512))
        for (float x : c) ASSERT_TRUE(std::isfinite(x));
}

// A channel change while initialised runs the unit's own cleanup and initialise; when that fails
// the unit stays uninitialised rather than rendering on freed tables, and the old format is back.
TEST(CompandAU, ChannelChangeWhileInitialised) {
    auto unit = openUnit(1);
    ASSERT_TRUE(unit);
    AudioUnit au = unit->unit();
    // The current format is read first and one field changed, so the channel count is the only
    // difference the unit can object to.
    AudioStreamBasicDescription stereo{};
    UInt32 formatSize = sizeof stereo;
    ASSERT_EQ(AudioUnitGetProperty(au, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &stereo, &formatSize),
              noErr);
    stereo.mChannelsPerFrame = 2;
    EXPECT_EQ(
        AudioUnitSetProperty(au, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &stereo, sizeof stereo),
        kAudioUnitErr_FormatNotSupported);  // two in against one out
    EXPECT_EQ(unit->inputChannels(), 1u);
    // Starts at 9, so the 0 has to be the unit's answer: the failed change has left it
    // uninitialised.
    UInt32 channels = 9, size = 4;
    AudioUnitGetProperty(au, kChannelCountProperty, kAudioUnitScope_Global, 0, &channels, &size);
    EXPECT_EQ(channels, 0u);
    ComponentResult status = noErr;
    std::vector<std::vector<float>> mono(1, std::vector<float>(64, 0.1f));
    // The input is back at one channel, so a refusal here is about the missing initialisation and
    // not about the number of buffers.
    render(*unit, mono, 64, &status);
    EXPECT_EQ(status, kAudioUnitErr_Uninitialized);

    // Uninitialised, the unit lets input and output move to two channels one after the other;
    // initialising afterwards finds them in agreement.
    ASSERT_EQ(unit->setFormat(44100, 2, 2), noErr);
    ASSERT_EQ(AudioUnitInitialize(au), noErr);
    AudioUnitGetProperty(au, kChannelCountProperty, kAudioUnitScope_Global, 0, &channels, &size);
    EXPECT_EQ(channels, 2u);
    std::vector<std::vector<float>> two(2, std::vector<float>(64, 0.1f));
    render(*unit, two, 64, &status);
    EXPECT_EQ(status, noErr);
}

TEST(CompandAU, ClassInfoRoundTrip) {
    auto unit = openUnit(2);
    ASSERT_TRUE(unit);
    // Each value differs from its default, so one that is not restored shows up. All of them have
    // exact float forms, so the comparison after loading needs no tolerance.
    const float values[][2] = {{kRatio, -7.5f},    {kThreshold, -23.25f}, {kAttack, 3},
                               {kRelease, 1.5f},   {kMakeupGain, 12},     {kSoftKnee, 0.25f},
                               {kStereoLinked, 1}, {kRmsOrPeak, 1},       {kAnalysisWindow, 250}};
    for (auto& v : values) unit->setParameter(AudioUnitParameterID(v[0]), v[1]);
    std::string xml, again, error;
    ASSERT_TRUE(unit->saveState(xml, error)) << error;
    auto other = openUnit(2);
    ASSERT_TRUE(other);
    ASSERT_TRUE(other->loadState(xml, error)) << error;
    for (auto& v : values) EXPECT_EQ(other->getParameter(AudioUnitParameterID(v[0])), v[1]);
    ASSERT_TRUE(other->saveState(again, error)) << error;
    // Saving the restored unit must give the same text again, byte for byte.
    EXPECT_EQ(again, xml);
}

}  // namespace
