// halvorn-au through its component boundary, as a host drives it: identity, parameters,
// properties, presets, saved state with the tweak curves, and audio through the engine.
#include <gtest/gtest.h>

#include <AudioUnit/AudioUnit.h>
#include <CAStreamBasicDescription.h>
#include <tamblor/fourcc.h>
#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "SpectDisplayRecord.h"
#include "bundlefile.h"
#include "testsupport.h"

namespace {

// Opens the effect from its loaded bundle and drives it through component calls alone, so the
// checks rest on what a host can see. The bundle's entry table is loaded once per process, while
// every test gets its own open instance to change freely. Audio is pulled: rendering a block makes
// the unit call back for input, which is copied from the vectors passed in at the current block
// offset. Order matters, because formats come before initialising, and curves, spectra and the
// display record can be read only after it. The state tests save to a property list, alter copies
// of it, and compare states as XML bytes.
constexpr UInt32 kBins = 513;
// 513 floats make 2052 bytes, the size the unit reports for its curve properties. The display
// record gives its bin count as 512, one less than the points in a curve.
constexpr UInt32 kCurveBytes = kBins * 4;
constexpr UInt32 kSpectrumBytes = 1024 * 4;
// The lambda runs on the first call only and its result is kept, so a failed load is remembered as
// null and not tried again. The bundle handle is not closed, which keeps the entry pointers usable
// for the rest of the process.
const TamblorAUBundleTable* bundleTable() {
    static const TamblorAUBundleTable* table = [] {
        const std::string path = tamblor::test::bundlePath("halvorn-au");
        std::string error;
        void* handle = tamblor::host::openBundle(path, RTLD_NOW | RTLD_LOCAL, error);
        // The cast gives this return the same type as the one below; a bare nullptr would make the
        // lambda's return type deduction fail.
        if (!handle) return static_cast<const TamblorAUBundleTable*>(nullptr);
        auto proc = reinterpret_cast<TamblorAUBundleProc>(dlsym(handle, TAMBLOR_AU_BUNDLE_SYMBOL));
        return proc ? proc() : nullptr;
    }();
    return table;
}

// One open instance of the unit, with the host side of rendering: an input callback that reads
// from `source`.
class Unit {
public:
    // Entry 0 is the effect and entry 1 its view, so only the first is opened. Without a table the
    // constructor leaves early with `opened_` false, and the fixture turns that into a test
    // failure.
    Unit() {
        const TamblorAUBundleTable* table = bundleTable();
        if (!table || table->count == 0) return;
        record_.abiVersion = kTamblorAUABIVersion;
        record_.entry = table->entries[0].entry;
        record_.desc = table->entries[0].desc;
        // The record must be filled in before this point, because the dispatch call works from it.
        // Its address is also the instance handle for later calls.
        ComponentOpenParams open{&record_};
        opened_ = CallComponentDispatch(&record_, kComponentOpenSelect, &open, sizeof open) == noErr;
        // `this` is handed over as the callback's reference, which is how the static `input` finds
        // the samples to deliver.
        AURenderCallbackStruct cb{&Unit::input, this};
        AudioUnitSetProperty(au(), kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &cb, sizeof cb);
    }
    ~Unit() {
        // Close is sent only for an instance whose open succeeded.
        if (opened_) CallComponentDispatch(&record_, kComponentCloseSelect, nullptr, 0);
    }
    // The unit holds the address of this object through the callback, and the handle is the
    // address of `record_`. A copy would share neither, so copying is ruled out.
    Unit(const Unit&) = delete;
    Unit& operator=(const Unit&) = delete;

    bool opened() const { return opened_; }
    AudioUnit au() { return &record_; }

    // Sets the input side first, then the output side, with the same format. A refused input
    // format is returned at once and the output side is left alone.
    ComponentResult setFormat(UInt32 channels, Float64 rate = 44100.0) {
        const CAStreamBasicDescription f(rate, channels);
        ComponentResult r =
            AudioUnitSetProperty(au(), kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &f, sizeof f);
        if (r != noErr) return r;
        return AudioUnitSetProperty(au(), kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &f, sizeof f);
    }
    // Initialising comes last because the unit takes its channel count and rate from the formats.
    // If a format is refused, its error is returned and the unit stays uninitialised.
    ComponentResult start(UInt32 channels, Float64 rate = 44100.0) {
        const ComponentResult r = setFormat(channels, rate);
        return r != noErr ? r : AudioUnitInitialize(au());
    }
    ComponentResult set(AudioUnitParameterID id, float v) {
        return AudioUnitSetParameter(au(), id, kAudioUnitScope_Global, 0, v, 0);
    }
    // The value starts as NaN, which compares unequal to everything, so a failed read cannot pass
    // an equality check.
    float get(AudioUnitParameterID id) {
        float v = NAN;
        AudioUnitGetParameter(au(), id, kAudioUnitScope_Global, 0, &v);
        return v;
    }
    // The size defaults to one T; callers reading an array pass its byte count. The size the unit
    // writes back is dropped, so only the status tells whether the read worked.
    template <class T>
    ComponentResult read(AudioUnitPropertyID id, T* out, UInt32 bytes = sizeof(T)) {
        UInt32 size = bytes;
        return AudioUnitGetProperty(au(), id, kAudioUnitScope_Global, 0, out, &size);
    }
    // The NaN fill stands in for a status check: if the read is refused, the result matches no
    // expected curve.
    std::vector<float> curve(AudioUnitPropertyID id) {
        std::vector<float> c(kBins, NAN);
        read(id, c.data(), kCurveBytes);
        return c;
    }
    // The byte count follows the vector, so the caller decides the length and must pass `kBins`
    // values for a whole curve.
    ComponentResult writeCurve(AudioUnitPropertyID id, const std::vector<float>& c) {
        return AudioUnitSetProperty(au(), id, kAudioUnitScope_Global, 0, c.data(), static_cast<UInt32>(c.size() * 4));
    }
    // A refused read is logged as a test failure and the caller gets a zeroed record, so later
    // checks on its fields still run.
    SpectDisplayRecord record() {
        SpectDisplayRecord r{};
        EXPECT_EQ(read(64000, &r), noErr);
        return r;
    }

    // Renders in[c] (all channels the same length) in blocks of `block` frames; returns the output.
    std::vector<std::vector<float>> render(const std::vector<std::vector<float>>& in, UInt32 block,
                                           ComponentResult* status = nullptr) {
        // The output starts as silence and is as long as the first channel, so `in` needs at least
        // one channel.
        std::vector<std::vector<float>> out(in.size(), std::vector<float>(in[0].size()));
        // Only a pointer is kept, so it is good just for the length of this call; tests often pass
        // a temporary.
        source_ = &in;
        for (size_t pos = 0; pos < in[0].size(); pos += block) {
            // The last block is cut to what remains: 6244 frames in blocks of 512 give twelve full
            // blocks and one of 100.
            const UInt32 n = static_cast<UInt32>(std::min<size_t>(block, in[0].size() - pos));
            // AudioBufferList declares a single trailing buffer, so this local type lays out the
            // same fields with room for two. `in` must therefore have no more than two channels.
            struct {
                UInt32 count;
                AudioBuffer buffers[2];
            } list{};
            list.count = static_cast<UInt32>(in.size());
            // One mono buffer per channel, n * 4 bytes long, pointing straight into the output at
            // this block's position.
            for (size_t c = 0; c < in.size(); ++c) list.buffers[c] = {1, n * 4, out[c].data() + pos};
            // Has to be set before the render call, since the input callback runs inside it and
            // reads from this offset.
            offset_ = pos;
            AudioUnitRenderActionFlags flags = 0;
            AudioTimeStamp ts{};
            // Sample time is the position within this call, so it starts again from 0 on the next
            // call to `render`.
            ts.mSampleTime = static_cast<Float64>(pos);
            ts.mFlags = kAudioTimeStampSampleTimeValid;
            const ComponentResult r =
                AudioUnitRender(au(), &flags, &ts, 0, n, reinterpret_cast<AudioBufferList*>(&list));
            // Holds the result of the latest block. As the loop stops on the first error, the
            // caller sees that error, and the frames from there on are not rendered.
            if (status) *status = r;
            if (r != noErr) break;
        }
        return out;
    }

private:
    // Runs inside AudioUnitRender and must find `source_` and `offset_` set by `render`. It copies
    // exactly the frames asked for, so the request may not go past the end of the source.
    static OSStatus input(void* ref, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                          AudioBufferList* io) {
        auto* self = static_cast<Unit*>(ref);
        for (UInt32 c = 0; c < io->mNumberBuffers; ++c) {
            // Buffers beyond the source's channels repeat its last channel. With a mono source,
            // buffer 1 gives min(1, 0) = 0 and gets channel 0 again.
            const auto& src = (*self->source_)[std::min<size_t>(c, self->source_->size() - 1)];
            std::memcpy(io->mBuffers[c].mData, src.data() + self->offset_, frames * sizeof(float));
        }
        return noErr;
    }

    ComponentInstanceRecord record_{};
    bool opened_ = false;
    const std::vector<std::vector<float>>* source_ = nullptr;
    size_t offset_ = 0;
};

// A fatal failure in SetUp skips the test body, so tests can use `unit` without checking it. It is
// destroyed, and so closed, after each test.
class HalvornAU : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(bundleTable(), nullptr) << "halvorn-au did not load from " << tamblor::test::bundlePath("halvorn-au");
        unit = std::make_unique<Unit>();
        ASSERT_TRUE(unit->opened());
    }
    std::unique_ptr<Unit> unit;
};

std::vector<float> noise(uint32_t seed, size_t n, float amplitude) {
    std::vector<float> v(n);
    tamblor::test::Noise(seed, amplitude).fill(v);
    return v;
}

// ---- identity ------------------------------------------------------------------------------

TEST_F(HalvornAU, IdentityViewAndChannelConfigurations) {
    const TamblorAUBundleTable* table = bundleTable();
    ASSERT_EQ(table->count, 2u) << "the unit and its view";
    EXPECT_STREQ(table->entries[0].name, "HalvikEntry");
    EXPECT_STREQ(table->entries[1].name, "HalvikEditorEntry");
    EXPECT_EQ(table->entries[1].desc.componentType, tamblor::fourcc("auvw"));
    EXPECT_EQ(table->entries[1].desc.componentSubType, tamblor::fourcc("tbhv"));
    EXPECT_EQ(table->entries[1].desc.componentManufacturer, tamblor::fourcc("TMBR"));
    EXPECT_EQ(table->entries[0].desc.componentType, tamblor::fourcc("aufx"));
    EXPECT_EQ(table->entries[0].desc.componentManufacturer, tamblor::fourcc("TMBR"));
    EXPECT_EQ(CallComponentVersion(unit->au()), 0x00010300);

    // Room for two descriptions with a check for the size of one: the size that comes back shows
    // that exactly one view is listed.
    ComponentDescription views[2]{};
    UInt32 size = sizeof views;
    ASSERT_EQ(AudioUnitGetProperty(unit->au(), kAudioUnitProperty_GetUIComponentList, 0, 0, views, &size), noErr);
    ASSERT_EQ(size, sizeof(ComponentDescription));
    EXPECT_EQ(views[0].componentType, tamblor::fourcc("auvw"));
    EXPECT_EQ(views[0].componentSubType, tamblor::fourcc("tbhv"));
    EXPECT_EQ(views[0].componentManufacturer, tamblor::fourcc("TMBR"));
    EXPECT_EQ(views[0].componentFlags, 0u);
    EXPECT_EQ(views[0].componentFlagsMask, 0u);

    AUChannelInfo info[4]{};
    // The previous call wrote its own byte count into `size`, so the capacity has to be set again
    // before the next query.
    size = sizeof info;
    ASSERT_EQ(AudioUnitGetProperty(unit->au(), kAudioUnitProperty_SupportedNumChannels, 0, 0, info, &size), noErr);
    ASSERT_EQ(size, 2 * sizeof(AUChannelInfo));
    EXPECT_EQ(info[0].inChannels, 1);
    EXPECT_EQ(info[1].outChannels, 2);
    EXPECT_EQ(unit->start(3), kAudioUnitErr_FormatNotSupported);

    // Latency is a fixed 1024 samples, so in seconds it depends on the rate: about 23.2 ms at
    // 44100 and 10.7 ms at 96000. The unit must answer after the format is set, without being
    // initialised.
    for (Float64 rate : {44100.0, 96000.0}) {
        ASSERT_EQ(unit->setFormat(2, rate), noErr);
        // The tail starts at -1 so that a 0 has to come from the unit.
        Float64 latency = 0, tail = -1;
        size = sizeof latency;
        ASSERT_EQ(AudioUnitGetProperty(unit->au(), kAudioUnitProperty_Latency, 0, 0, &latency, &size), noErr);
        EXPECT_DOUBLE_EQ(latency, 1024.0 / rate);
        ASSERT_EQ(AudioUnitGetProperty(unit->au(), kAudioUnitProperty_TailTime, 0, 0, &tail, &size), noErr);
        EXPECT_EQ(tail, 0.0);
    }
}

// ---- parameters ----------------------------------------------------------------------------

TEST_F(HalvornAU, ParameterInfoTable) {
    // A row's position is its parameter ID. The other tests use these IDs as plain numbers, for
    // example 0 for threshold, 3 for ratio, 8 for gain, 11 for stereolink and 12 for analysis
    // window.
    struct Row {
        const char* name;
        AudioUnitParameterUnit unit;
        float min, max, def;
    };
    const Row rows[] = {
        // clang-format off
        {"threshold", 13, -120, 0, -60}, {"attack", 4, 0, 1, 0.5f},    {"release", 4, 0, 1, 0.5f},
        {"ratio", 0, -4, 4, 0},          {"learn peak", 2, 0, 1, 0},  {"learn avg.", 2, 0, 1, 0},
        {"reset", 2, 0, 1, 0},           {"invert", 2, 0, 1, 0},      {"gain", 13, -24, 24, 0},
        {"log scale", 2, 0, 1, 1},       {"tilt", 13, -3, 3, 0},      {"stereolink", 2, 0, 1, 0},
        {"analysis window", 24, 30, 1000, 100},
        // clang-format on
    };
    AudioUnitParameterID ids[32];
    UInt32 size = sizeof ids;
    ASSERT_EQ(AudioUnitGetProperty(unit->au(), kAudioUnitProperty_ParameterList, 0, 0, ids, &size), noErr);
    // This must hold before the IDs are read, because the array is not initialised and only the
    // first 13 entries are filled.
    ASSERT_EQ(size, 13 * sizeof(AudioUnitParameterID));
    for (AudioUnitParameterID id = 0; id < 13; ++id) {
        SCOPED_TRACE(rows[id].name);
        EXPECT_EQ(ids[id], id);
        AudioUnitParameterInfo info{};
        size = sizeof info;
        ASSERT_EQ(AudioUnitGetProperty(unit->au(), kAudioUnitProperty_ParameterInfo, 0, id, &info, &size), noErr);
        EXPECT_STREQ(info.name, rows[id].name);
        char cf[64] = {};
        ASSERT_TRUE(info.cfNameString && CFStringGetCString(info.cfNameString, cf, sizeof cf, kCFStringEncodingUTF8));
        EXPECT_STREQ(cf, rows[id].name);
        EXPECT_EQ(info.unit, rows[id].unit);
        EXPECT_EQ(info.minValue, rows[id].min);
        EXPECT_EQ(info.maxValue, rows[id].max);
        EXPECT_EQ(info.defaultValue, rows[id].def);
        EXPECT_EQ(info.flags, 0xC8000000u);
        EXPECT_EQ(unit->get(id), rows[id].def) << "the value starts at the default";
        CFArrayRef strings = nullptr;
        size = sizeof strings;
        EXPECT_EQ(AudioUnitGetProperty(unit->au(), kAudioUnitProperty_ParameterValueStrings, 0, id, &strings, &size),
                  kAudioUnitErr_InvalidProperty)
            << "no value strings";
    }
    AudioUnitParameterInfo info{};
    size = sizeof info;
    // 13 is the first ID past the table, which runs from 0 to 12, so the upper edge is tested for
    // both info and setting.
    EXPECT_EQ(AudioUnitGetProperty(unit->au(), kAudioUnitProperty_ParameterInfo, 0, 13, &info, &size),
              kAudioUnitErr_InvalidParameter);
    EXPECT_EQ(unit->set(13, 1.0f), kAudioUnitErr_InvalidParameter);
    // Values are stored as given and survive a cleanup and re-initialisation.
    ASSERT_EQ(unit->start(2), noErr);
    ASSERT_EQ(unit->set(0, -33.0f), noErr);
    ASSERT_EQ(AudioUnitUninitialize(unit->au()), noErr);
    ASSERT_EQ(AudioUnitInitialize(unit->au()), noErr);
    EXPECT_EQ(unit->get(0), -33.0f);
}

// ---- custom properties -----------------------------------------------------------------------

TEST_F(HalvornAU, PropertySizesAndErrors) {
    struct Row {
        AudioUnitPropertyID id;
        UInt32 size;
        bool writable;
    };
    // 2052 is `kCurveBytes` and 4096 is 1024 floats. 64106 and 64107 are the left and right tweak
    // curves; 64108 has a curve's size but can only be read.
    const Row rows[] = {{64000, 36, false},   {64003, 4, false},    {64100, 1, true},     {64101, 1, true},
                        {64102, 4096, false}, {64103, 4096, false}, {64104, 4096, false}, {64105, 4096, false},
                        {64106, 2052, true},  {64107, 2052, true},  {64108, 2052, false}};
    // Twice the largest property, so reading any row at its full size stays inside the buffer.
    std::vector<unsigned char> buf(8192);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        // These properties give the same answer in all three scopes, and element 3 is accepted as
        // well.
        for (AudioUnitScope scope : {kAudioUnitScope_Global, kAudioUnitScope_Input, kAudioUnitScope_Output}) {
            UInt32 size = 0;
            // 2 is neither of the expected answers, so the check fails if the unit leaves the flag
            // unwritten.
            Boolean writable = 2;
            ASSERT_EQ(AudioUnitGetPropertyInfo(unit->au(), row.id, scope, 3, &size, &writable), noErr);
            EXPECT_EQ(size, row.size);
            EXPECT_EQ(writable, row.writable ? 1 : 0);
        }
        if (!row.writable) {
            // The size passed is the right one, so the refusal can only be about writing and not
            // about length.
            EXPECT_EQ(AudioUnitSetProperty(unit->au(), row.id, 0, 0, buf.data(), row.size),
                      kAudioUnitErr_PropertyNotWritable);
        }
        // Data properties answer only once the unit has its buffers.
        UInt32 size = row.size;
        const ComponentResult before = AudioUnitGetProperty(unit->au(), row.id, 0, 0, buf.data(), &size);
        // The channel count and the two one-byte properties need no engine buffers, so they answer
        // before initialising; the others report that the unit is uninitialised.
        if (row.id == 64003 || row.id == 64100 || row.id == 64101)
            EXPECT_EQ(before, noErr);
        else
            EXPECT_EQ(before, kAudioUnitErr_Uninitialized);
    }
    // Starts at 99 so that the 0 expected before initialising has to be written by the unit.
    UInt32 channels = 99;
    ASSERT_EQ(unit->read(64003, &channels), noErr);
    EXPECT_EQ(channels, 0u);
    // Ones are also the curve a new unit starts with. No write of `flat` succeeds in this test, so
    // finding it at the end shows the default was left untouched.
    const std::vector<float> flat(kBins, 1.0f);
    EXPECT_EQ(unit->writeCurve(64106, flat), kAudioUnitErr_Uninitialized);

    ASSERT_EQ(unit->start(2), noErr);
    ASSERT_EQ(unit->read(64003, &channels), noErr);
    EXPECT_EQ(channels, 2u);
    // Short and long curve data and a missing buffer are refused; the curve stays as it was.
    EXPECT_EQ(AudioUnitSetProperty(unit->au(), 64106, 0, 0, flat.data(), kCurveBytes - 1),
              kAudioUnitErr_InvalidPropertyValue);
    EXPECT_EQ(AudioUnitSetProperty(unit->au(), 64106, 0, 0, nullptr, kCurveBytes), kAudioUnitErr_InvalidPropertyValue);
    // A buffer that is too small is refused, not filled with the first 100 bytes of the 4096.
    UInt32 small = 100;
    EXPECT_EQ(AudioUnitGetProperty(unit->au(), 64102, 0, 0, buf.data(), &small), kAudioUnitErr_InvalidPropertyValue);
    EXPECT_EQ(unit->curve(64106), flat);
    // The engine's own placeholder properties are not answered by the compander.
    for (AudioUnitPropertyID id : {64001u, 64002u}) {
        UInt32 size = 0;
        EXPECT_EQ(AudioUnitGetPropertyInfo(unit->au(), id, 0, 0, &size, nullptr), kAudioUnitErr_InvalidProperty);
    }

    // Read before any audio has been rendered; initialising alone has to be enough for a valid
    // record.
    const SpectDisplayRecord r = unit->record();
    EXPECT_EQ(r.channels, 2);
    EXPECT_EQ(r.bins, 512);
    EXPECT_EQ(r.reserved, 0);
    EXPECT_EQ(r.logScale, 1);
    EXPECT_EQ(r.learning, 0);
    EXPECT_EQ(r.sampleRate, 44100.0f);
    // The threshold is reported as a power: the default of -60 dB gives 10^(-60/10) = 1e-6.
    EXPECT_NEAR(r.thresholdPower, 1e-6f, 1e-12f);
    EXPECT_EQ(r.valid, 1);
}

TEST_F(HalvornAU, CurvePropertiesFollowTheStereoLink) {
    std::vector<float> left(kBins), right(kBins);
    // Left runs from 1 up to 513 and right from 0.5 down to about 0.001, so the two differ at
    // every bin and a mix-up cannot go unseen.
    for (UInt32 k = 0; k < kBins; ++k) {
        left[k] = 1.0f + float(k);
        right[k] = 0.5f / (1.0f + float(k));
    }
    // Right after initialising, before any audio: the two curves are separate.
    ASSERT_EQ(unit->start(2), noErr);
    ASSERT_EQ(unit->writeCurve(64106, left), noErr);
    ASSERT_EQ(unit->writeCurve(64107, right), noErr);
    EXPECT_EQ(unit->curve(64106), left);
    EXPECT_EQ(unit->curve(64107), right);

    // Linked: the right-hand property reads and writes the left curve.
    ASSERT_EQ(unit->set(11, 1.0f), noErr);
    // A block of silence lets the engine run with the link switched on before the curves are read.
    unit->render({std::vector<float>(256, 0.0f), std::vector<float>(256, 0.0f)}, 256);
    EXPECT_EQ(unit->curve(64107), left);
    ASSERT_EQ(unit->writeCurve(64107, right), noErr);
    EXPECT_EQ(unit->curve(64106), right);

    // Mono: one curve, under both properties.
    Unit mono;
    // A second instance next to the fixture's. It writes through the right-hand property and reads
    // through the left, which works only if both reach the same curve.
    ASSERT_EQ(mono.start(1), noErr);
    ASSERT_EQ(mono.writeCurve(64107, left), noErr);
    EXPECT_EQ(mono.curve(64106), left);
    EXPECT_EQ(mono.record().channels, 1);
}

TEST_F(HalvornAU, ResetAndLearnPropertiesReleaseTheirSwitches) {
    ASSERT_EQ(unit->start(1), noErr);
    const auto l = noise(tamblor::test::seed(), 256, 0.5f);
    std::vector<float> signal;
    // Sixty copies of the 256 samples make 15360, about 348 ms at 44.1 kHz. That is well past the
    // default 100 ms analysis window and long enough for the pass to end.
    for (int i = 0; i < 60; ++i) signal.insert(signal.end(), l.begin(), l.end());

    ASSERT_EQ(unit->set(5, 1.0f), noErr);  // learn avg.
    EXPECT_EQ(unit->record().learning, 1);
    unit->render({signal}, 512);
    EXPECT_EQ(unit->record().learning, 0) << "the pass ends by itself";
    EXPECT_EQ(unit->curve(64106), std::vector<float>(kBins, 1.0f)) << "but the curve waits for the switch";
    const unsigned char byte = 1;
    // Writing this property does two things: it installs the learned curve and puts the learn
    // switch back to 0. Until then the curve stays flat even though learning has finished.
    ASSERT_EQ(AudioUnitSetProperty(unit->au(), 64101, 0, 0, &byte, 1), noErr);
    EXPECT_EQ(unit->get(5), 0.0f);
    const auto learned = unit->curve(64106);
    EXPECT_NE(learned, std::vector<float>(kBins, 1.0f));
    for (float v : learned) ASSERT_TRUE(std::isfinite(v) && v > 0) << v;

    // The reset switch flattens the curve as soon as it is set, with no audio in between. It then
    // stays on until 64100 is written.
    ASSERT_EQ(unit->set(6, 1.0f), noErr);
    EXPECT_EQ(unit->curve(64106), std::vector<float>(kBins, 1.0f));
    ASSERT_EQ(AudioUnitSetProperty(unit->au(), 64100, 0, 0, &byte, 1), noErr);
    EXPECT_EQ(unit->get(6), 0.0f);
}

// ---- presets -------------------------------------------------------------------------------

TEST_F(HalvornAU, FactoryPresetsLoadWithTheirNames) {
    // Holds only the values that differ between presets; the full set of 13 is put together in the
    // loop below.
    struct Row {
        const char* name;
        float gain, ratio, release, threshold, learnPeak;
    };
    const Row rows[] = {{"Noise Reduction", 0, 1.2f, 0.2f, -30, 1},
                        {"Spectral Flatten", 12, -1.2f, 0.1f, -48, 0},
                        {"Spectral Reshape", 12, -1.2f, 0.1f, -48, 1}};
    CFArrayRef list = nullptr;
    UInt32 size = sizeof list;
    ASSERT_EQ(AudioUnitGetProperty(unit->au(), kAudioUnitProperty_FactoryPresets, 0, 0, &list, &size), noErr);
    ASSERT_EQ(CFArrayGetCount(list), 3);
    // Kept as a number because the list is released before the refused preset numbers are tried.
    const SInt32 count = SInt32(CFArrayGetCount(list));  // as the host is shown them
    ASSERT_EQ(unit->start(2), noErr);
    // Moved off its default of 100 so that the 250 expected after each preset shows that presets
    // leave the analysis window alone.
    ASSERT_EQ(unit->set(12, 250.0f), noErr);
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(rows[n].name);
        auto* listed = static_cast<const AUPreset*>(CFArrayGetValueAtIndex(list, n));
        ASSERT_NE(listed, nullptr);
        EXPECT_EQ(listed->presetNumber, n);
        char name[64] = {};
        CFStringGetCString(listed->presetName, name, sizeof name, kCFStringEncodingUTF8);
        EXPECT_STREQ(name, rows[n].name);

        // Invert goes on and learn peak goes off before each load, so the preset itself has to
        // bring both to their expected values and nothing carries over from the previous one.
        unit->set(7, 1.0f);  // invert, which every preset clears
        unit->set(4, 0.0f);
        // Only the number selects a preset, so the name can be null.
        const AUPreset choose{n, nullptr};
        ASSERT_EQ(AudioUnitSetProperty(unit->au(), kAudioUnitProperty_PresentPreset, 0, 0, &choose, sizeof choose),
                  noErr);
        AUPreset present{};
        size = sizeof present;
        ASSERT_EQ(AudioUnitGetProperty(unit->au(), kAudioUnitProperty_PresentPreset, 0, 0, &present, &size), noErr);
        EXPECT_EQ(present.presetNumber, n);
        CFStringGetCString(present.presetName, name, sizeof name, kCFStringEncodingUTF8);
        EXPECT_STREQ(name, rows[n].name);
        // The name from this query belongs to the caller and must be released. The names in the
        // factory list belong to the list.
        CFRelease(present.presetName);

        const float expected[13] = {rows[n].threshold,
                                    0,
                                    rows[n].release,
                                    rows[n].ratio,
                                    rows[n].learnPeak,
                                    0,
                                    0,
                                    0,
                                    rows[n].gain,
                                    1,
                                    0,
                                    0,
                                    250};
        for (AudioUnitParameterID id = 0; id < 13; ++id) EXPECT_EQ(unit->get(id), expected[id]) << "parameter " << id;
        // No audio is rendered in this loop, so a pass started by a preset is still running when
        // the record is read.
        EXPECT_EQ(unit->record().learning, rows[n].learnPeak > 0.5f ? 1 : 0) << "presets with learn peak start a pass";
    }
    CFRelease(list);

    // `count` is 3, the first number past the list. The negative numbers and both integer limits
    // must be refused in the same way.
    for (SInt32 bad : {count, count + 1, 1000, INT32_MAX, -1, -2, INT32_MIN}) {
        const AUPreset choose{bad, nullptr};
        EXPECT_EQ(AudioUnitSetProperty(unit->au(), kAudioUnitProperty_PresentPreset, 0, 0, &choose, sizeof choose),
                  kAudioUnitErr_InvalidPropertyValue)
            << bad;
    }
    // -1.2 is the ratio of the last preset loaded, so it would change if a refused number fell
    // back to "Noise Reduction", whose ratio is 1.2.
    EXPECT_EQ(unit->get(3), -1.2f) << "a refused preset changes nothing";
}

// ---- saved state ---------------------------------------------------------------------------

CFPropertyListRef saveState(Unit& u) {
    // The caller owns the returned reference and must release it. It is null if the unit refuses
    // the query.
    CFPropertyListRef state = nullptr;
    UInt32 size = sizeof state;
    EXPECT_EQ(AudioUnitGetProperty(u.au(), kAudioUnitProperty_ClassInfo, 0, 0, &state, &size), noErr);
    return state;
}

// The property's value is the reference itself, so its address and pointer size are passed. The
// caller still owns the state and releases it afterwards.
ComponentResult restoreState(Unit& u, CFPropertyListRef state) {
    return AudioUnitSetProperty(u.au(), kAudioUnitProperty_ClassInfo, 0, 0, &state, sizeof state);
}

// Turns a state into bytes, so two states can be compared in full with one equality check. A
// failed conversion gives an empty vector, and two of those would compare equal, which is why the
// round trip first checks that its reference is not empty.
std::vector<unsigned char> xml(CFPropertyListRef state) {
    CFDataRef data = CFPropertyListCreateXMLData(nullptr, state);
    if (!data) return {};
    std::vector<unsigned char> bytes(CFDataGetBytePtr(data), CFDataGetBytePtr(data) + CFDataGetLength(data));
    CFRelease(data);
    return bytes;
}

TEST_F(HalvornAU, ClassInfoRoundTripIsByteIdenticalWithBothCurves) {
    ASSERT_EQ(unit->start(2), noErr);
    unit->render({std::vector<float>(256, 0.0f), std::vector<float>(256, 0.0f)}, 256);
    std::vector<float> left(kBins), right(kBins);
    // Left spans 0.1 to 10 with uneven fractions, which shows up any rounding in the saved form.
    // Right cycles through 17 values from 0.25 to 16.25, so the channels cannot be confused.
    for (UInt32 k = 0; k < kBins; ++k) {
        left[k] = std::pow(10.0f, std::sin(float(k)));
        right[k] = 0.25f + float(k % 17);
    }
    ASSERT_EQ(unit->writeCurve(64106, left), noErr);
    ASSERT_EQ(unit->writeCurve(64107, right), noErr);
    // The learn, reset and link switches stay at 0, because reset would flatten the curves and the
    // link would put both properties onto the left one. The other values differ from their
    // defaults, so they have to come from the state.
    const float values[13] = {-42, 0.1f, 0.3f, -2.5f, 0, 0, 0, 1, 7.5f, 0, 1.5f, 0, 333};
    for (AudioUnitParameterID id = 0; id < 13; ++id) ASSERT_EQ(unit->set(id, values[id]), noErr);
    CFPropertyListRef state = saveState(*unit);
    ASSERT_NE(state, nullptr);
    const auto bytes = xml(state);
    ASSERT_FALSE(bytes.empty());

    // A host restores into a fresh unit before initialising it: nothing may be lost.
    Unit copy;
    ASSERT_EQ(restoreState(copy, state), noErr);
    CFRelease(state);
    for (AudioUnitParameterID id = 0; id < 13; ++id) EXPECT_EQ(copy.get(id), values[id]) << id;
    // Curves cannot be read from an uninitialised unit, but a state saved now must already contain
    // the restored ones. Equal bytes show that they were held and not replaced by defaults.
    CFPropertyListRef early = saveState(copy);
    EXPECT_EQ(xml(early), bytes) << "saved before initialising";
    CFRelease(early);
    ASSERT_EQ(copy.start(2), noErr);
    copy.render({std::vector<float>(256, 0.0f), std::vector<float>(256, 0.0f)}, 256);
    EXPECT_EQ(copy.curve(64106), left);
    EXPECT_EQ(copy.curve(64107), right);
    CFPropertyListRef again = saveState(copy);
    EXPECT_EQ(xml(again), bytes);
    CFRelease(again);

    // A sample-rate change and an uninitialise/initialise cycle keep the curves too.
    ASSERT_EQ(copy.setFormat(2, 48000.0), noErr);
    EXPECT_EQ(copy.record().sampleRate, 48000.0f);
    ASSERT_EQ(AudioUnitUninitialize(copy.au()), noErr);
    ASSERT_EQ(AudioUnitInitialize(copy.au()), noErr);
    EXPECT_EQ(copy.curve(64106), left);
}

TEST_F(HalvornAU, RestoredCurvesOfAnyLengthAreResampledOrRefused) {
    ASSERT_EQ(unit->start(1), noErr);
    CFPropertyListRef saved = saveState(*unit);
    struct Case {
        const char* what;
        std::vector<float> stored;  // the "tweak left" values
        // With one stray byte the data is 5 bytes long: one whole float is used and the rest
        // dropped. Three bytes hold no whole float, so that case is refused just like empty data.
        size_t extraBytes;          // stray bytes after them
        ComponentResult result;
        std::vector<float> expect;  // the first points of the restored curve
    };
    // 1026 is twice `kBins` and 171 a third of it, so both directions of resampling have a
    // whole-number factor and exact results.
    std::vector<float> doubled(1026), third(171);
    for (size_t i = 0; i < doubled.size(); ++i) doubled[i] = float(i);
    for (size_t i = 0; i < third.size(); ++i) third[i] = float(i) + 1.0f;
    // Going down, neighbours are averaged: (0 + 1) / 2 = 0.5, then (2 + 3) / 2 = 2.5. Going up,
    // each stored value covers three points, giving 1, 1, 1, 2, 2, 2, 3. A single value fills the
    // whole curve.
    const Case cases[] = {
        {"twice the resolution", doubled, 0, noErr, {0.5f, 2.5f, 4.5f}},
        {"a third", third, 0, noErr, {1, 1, 1, 2, 2, 2, 3}},
        {"one value and a stray byte", {7.0f}, 1, noErr, {7, 7, 7}},
        {"empty", {}, 0, kAudioUnitErr_InvalidPropertyValue, {}},
        {"three bytes", {}, 3, kAudioUnitErr_InvalidPropertyValue, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Start from a known curve.
        ASSERT_EQ(unit->writeCurve(64106, std::vector<float>(kBins, 9.0f)), noErr);
        // Each case changes its own copy, so `saved` stays good for the next one. A capacity of 0
        // sets no limit on the copy's size.
        CFMutableDictionaryRef state = CFDictionaryCreateMutableCopy(nullptr, 0, static_cast<CFDictionaryRef>(saved));
        std::vector<unsigned char> raw(c.stored.size() * 4 + c.extraBytes, 0xAB);
        // An empty vector may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (!c.stored.empty()) std::memcpy(raw.data(), c.stored.data(), c.stored.size() * 4);
        CFDataRef data = CFDataCreate(nullptr, raw.data(), static_cast<CFIndex>(raw.size()));
        CFDictionarySetValue(state, CFSTR("tweak left"), data);
        // The dictionary keeps its own reference, so the one from the create call is released
        // here.
        CFRelease(data);
        EXPECT_EQ(restoreState(*unit, state), c.result);
        CFRelease(state);
        const auto curve = unit->curve(64106);
        if (c.result != noErr) {
            EXPECT_EQ(curve, std::vector<float>(kBins, 9.0f));
        } else {
            for (size_t i = 0; i < c.expect.size(); ++i) EXPECT_EQ(curve[i], c.expect[i]) << i;
            for (float v : curve) ASSERT_TRUE(std::isfinite(v));
        }
    }
    // A curve of the wrong type, or none at all, is refused.
    for (CFTypeRef wrong : {static_cast<CFTypeRef>(CFSTR("not a curve")), static_cast<CFTypeRef>(nullptr)}) {
        CFMutableDictionaryRef state = CFDictionaryCreateMutableCopy(nullptr, 0, static_cast<CFDictionaryRef>(saved));
        // Null stands for a missing entry and is handled by removing the key. The right curve is
        // required even though this unit runs in mono.
        if (wrong)
            CFDictionarySetValue(state, CFSTR("tweak right"), wrong);
        else
            CFDictionaryRemoveValue(state, CFSTR("tweak right"));
        EXPECT_EQ(restoreState(*unit, state), kAudioUnitErr_InvalidPropertyValue);
        CFRelease(state);
    }
    CFRelease(saved);
}

// The saved state with parameter `id` stored as `value`.
void setSavedValue(CFMutableDictionaryRef state, AudioUnitParameterID id, float value) {
    auto data = static_cast<CFDataRef>(CFDictionaryGetValue(state, CFSTR("data")));
    // The bytes are copied out because `data` is only borrowed from the dictionary and may be
    // freed once its entry is replaced.
    std::vector<UInt8> bytes(CFDataGetBytePtr(data), CFDataGetBytePtr(data) + CFDataGetLength(data));
    // After 8 leading bytes come 8-byte entries: a 4-byte ID, then a 4-byte float, both with the
    // highest byte first. ID 12 is stored as 00 00 00 0C. An ID that is not found leaves the data
    // as it was.
    for (size_t at = 8; at + 8 <= bytes.size(); at += 8) {
        const UInt32 saved =
            UInt32(bytes[at]) << 24 | UInt32(bytes[at + 1]) << 16 | UInt32(bytes[at + 2]) << 8 | bytes[at + 3];
        if (saved != id) continue;
        UInt32 bits;
        std::memcpy(&bits, &value, 4);
        // The float's bit pattern is written from the top byte down, with shifts of 24, 16, 8 and
        // 0. Minus infinity, 0xFF800000, becomes FF 80 00 00. The curves, by contrast, are stored
        // in the machine's own byte order.
        for (size_t k = 0; k < 4; ++k) bytes[at + 4 + k] = UInt8(bits >> (24 - 8 * k));
    }
    CFDataRef changed = CFDataCreate(nullptr, bytes.data(), static_cast<CFIndex>(bytes.size()));
    CFDictionarySetValue(state, CFSTR("data"), changed);
    CFRelease(changed);
}

TEST_F(HalvornAU, RefusedStateLeavesParametersAndCurvesAsTheyWere) {
    // What a good state from another session would bring: other parameters and other curves.
    Unit other;
    ASSERT_EQ(other.start(2), noErr);
    ASSERT_EQ(other.writeCurve(64106, std::vector<float>(kBins, 3.0f)), noErr);
    ASSERT_EQ(other.writeCurve(64107, std::vector<float>(kBins, 5.0f)), noErr);
    // -1 is within the range of threshold, ratio and gain alike, so the damage added later is the
    // only reason to refuse this state.
    for (AudioUnitParameterID id : {0u, 3u, 8u}) ASSERT_EQ(other.set(id, -1.0f), noErr);
    CFPropertyListRef good = saveState(other);

    // Each case damages one thing: either the entry under `key` is replaced or a single saved
    // parameter is overwritten. The rest of the state stays loadable, so a partial restore would
    // show.
    const struct {
        const char* what;
        CFStringRef key;
        CFTypeRef replacement;  // for `key`, when set
        AudioUnitParameterID id;
        float value;  // parameter `id` saved as this when `damageValue`
        bool damageValue;
    } cases[] = {
        {"a curve of the wrong type", CFSTR("tweak right"), CFSTR("not a curve"), 0, 0, false},
        {"the gain not a number", nullptr, nullptr, 8, NAN, true},
        {"the threshold infinite", nullptr, nullptr, 0, -INFINITY, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(unit->start(2), noErr);
        ASSERT_EQ(unit->writeCurve(64106, std::vector<float>(kBins, 9.0f)), noErr);
        ASSERT_EQ(unit->set(0, -42.0f), noErr);
        ASSERT_EQ(unit->set(8, 6.0f), noErr);
        // Taken after the known values are set and before the bad restore, so it records exactly
        // what must survive.
        CFPropertyListRef before = saveState(*unit);
        CFMutableDictionaryRef bad = CFDictionaryCreateMutableCopy(nullptr, 0, static_cast<CFDictionaryRef>(good));
        if (c.key) CFDictionarySetValue(bad, c.key, c.replacement);
        // NaN and infinity cause the whole state to be refused, whereas a finite value outside its
        // range is clamped, as the next test shows.
        if (c.damageValue) setSavedValue(bad, c.id, c.value);
        EXPECT_EQ(restoreState(*unit, bad), kAudioUnitErr_InvalidPropertyValue);
        CFRelease(bad);
        CFPropertyListRef after = saveState(*unit);
        EXPECT_EQ(xml(after), xml(before));
        // These two read the live values, in case the unit saved the old state while already
        // playing with the new one.
        EXPECT_EQ(unit->get(8), 6.0f);
        EXPECT_EQ(unit->curve(64106), std::vector<float>(kBins, 9.0f));
        CFRelease(after);
        CFRelease(before);
    }
    CFRelease(good);
}

TEST_F(HalvornAU, RestoredValuesBeyondTheirRangeAreClampedAndPlayFinite) {
    ASSERT_EQ(unit->start(2), noErr);
    CFPropertyListRef saved = saveState(*unit);
    CFMutableDictionaryRef state = CFDictionaryCreateMutableCopy(nullptr, 0, static_cast<CFDictionaryRef>(saved));
    // 1e30 is far out of range but still finite, so the state is accepted and the gain ends at 24.
    // In the same way, 5000 ms becomes 1000.
    setSavedValue(state, 8, 1e30f);     // gain, -24..24 dB
    setSavedValue(state, 0, -1e30f);    // threshold, -120..0 dB
    setSavedValue(state, 12, 5000.0f);  // analysis window, 30..1000 ms
    ASSERT_EQ(restoreState(*unit, state), noErr);
    CFRelease(state);
    CFRelease(saved);
    EXPECT_EQ(unit->get(8), 24.0f);
    EXPECT_EQ(unit->get(0), -120.0f);
    EXPECT_EQ(unit->get(12), 1000.0f);
    // The output must stay within 1.0 even at full gain, where a sample of 0.5 raised by 24 dB
    // would come to about 7.9.
    const auto out = unit->render({noise(7, 8192, 0.5f), noise(8, 8192, 0.5f)}, 512);
    for (const auto& channel : out)
        for (float v : channel) ASSERT_TRUE(std::isfinite(v) && std::fabs(v) <= 1.0f) << v;
}

// ---- audio ---------------------------------------------------------------------------------

TEST_F(HalvornAU, PassesAudioThroughDelayedByOneFrame) {
    // Ratio 0 leaves every bin alone: what comes out is the engine's own delay and ripple.
    SCOPED_TRACE(tamblor::test::seedText());
    // 6244 frames are not a multiple of 137, 512 or 1156, so those runs end in a shorter block.
    // 1156 is also longer than the 1024-sample delay.
    const size_t total = 6 * 1024 + 100;
    for (UInt32 channels : {1u, 2u}) {
        for (UInt32 block : {1u, 137u, 512u, 1156u}) {
            SCOPED_TRACE(testing::Message() << channels << " channel(s), blocks of " << block);
            // A new instance for each combination, because the delay would otherwise let audio
            // from the previous run into the first 1024 samples.
            Unit u;
            ASSERT_EQ(u.start(channels), noErr);
            std::vector<std::vector<float>> in;
            // Each channel gets its own seed, so swapped or merged channels would not match their
            // input.
            for (UInt32 c = 0; c < channels; ++c) in.push_back(noise(tamblor::test::seed() + c, total, 0.8f));
            const auto out = u.render(in, block);
            for (UInt32 c = 0; c < channels; ++c) {
                float worst = 0;
                // Output sample n is compared with input n - 1024, so the comparison starts at
                // 1024 and the last 1024 input samples are not covered. Keeping the largest error
                // gives one message per channel instead of thousands.
                for (size_t n = 1024; n < total; ++n) worst = std::max(worst, std::fabs(out[c][n] - in[c][n - 1024]));
                EXPECT_LE(worst, 1.2e-5f) << "channel " << c;
                for (size_t n = 0; n < 1024; ++n) ASSERT_LE(std::fabs(out[c][n]), 1e-6f) << n;
            }
        }
    }
}

TEST_F(HalvornAU, RenderErrorsAndChannelChanges) {
    ComponentResult status = noErr;
    // `render` stops at the first failing block, so `status` holds the error from that block.
    unit->render({std::vector<float>(64, 0.1f), std::vector<float>(64, 0.1f)}, 64, &status);
    EXPECT_EQ(status, kAudioUnitErr_Uninitialized);
    EXPECT_EQ(AudioUnitReset(unit->au(), kAudioUnitScope_Global, 0), kAudioUnitErr_Uninitialized);
    ASSERT_EQ(unit->start(2), noErr);
    EXPECT_EQ(AudioUnitReset(unit->au(), kAudioUnitScope_Global, 0), noErr);

    // A channel count the unit cannot take is refused, and the unit keeps running as it was.
    const CAStreamBasicDescription three(44100.0, 3);
    EXPECT_NE(AudioUnitSetProperty(unit->au(), kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &three,
                                   sizeof three),
              noErr);
    UInt32 channels = 0;
    ASSERT_EQ(unit->read(64003, &channels), noErr);
    EXPECT_EQ(channels, 2u);
    const auto out = unit->render({std::vector<float>(2048, 0.25f), std::vector<float>(2048, -0.25f)}, 512, &status);
    EXPECT_EQ(status, noErr);
    // Sample 2047 is past the 1024-sample delay and so carries real input. The negative sign shows
    // that the second channel was not fed from the first.
    EXPECT_NEAR(out[1][2047], -0.25f, 1e-5f);

    // Mono after uninitialising: the engine rebuilds for one channel.
    ASSERT_EQ(AudioUnitUninitialize(unit->au()), noErr);
    ASSERT_EQ(unit->start(1), noErr);
    ASSERT_EQ(unit->read(64003, &channels), noErr);
    EXPECT_EQ(channels, 1u);
}

// `ref` points to the caller's counter, which must outlive the registration. Notices for other
// properties are ignored.
void countAnnouncements(void* ref, AudioUnit, AudioUnitPropertyID id, AudioUnitScope, AudioUnitElement) {
    if (id == 64000) ++*static_cast<int*>(ref);
}

TEST_F(HalvornAU, DisplayRecordIsAnnouncedEveryAnalysisWindow) {
    ASSERT_EQ(unit->start(1), noErr);
    int calls = 0;
    ASSERT_EQ(AudioUnitAddPropertyListener(unit->au(), 64000, &countAnnouncements, &calls), noErr);
    // 100 ms at 44.1 kHz: 4410 samples between refreshes.
    unit->render({std::vector<float>(256, 0.0f)}, 256);  // the first hop applies the window
    // Drops notices from setting up, so the count covers only the run below.
    calls = 0;
    // Ten windows of 4410 samples, fed in 100 blocks of 441. Ten refreshes are the most that fit,
    // and the lower limit of 8 leaves room for refreshes that come a little later than the exact
    // window length.
    unit->render({std::vector<float>(4410 * 10, 0.0f)}, 441);
    EXPECT_GE(calls, 8);
    EXPECT_LE(calls, 10);
    // The unit lives on until the fixture is torn down, but `calls` ends with this function, so
    // the listener has to go first. It is found by the same function and pointer it was added
    // with.
    AudioUnitRemovePropertyListenerWithUserData(unit->au(), 64000, &countAnnouncements, &calls);
}

}  // namespace
