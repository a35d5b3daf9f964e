// Every VST bundle called as Linux hosts call it, from two threads at once. An audio thread processes blocks of
// 64..1024 frames of a sine plus noise, with automation and MIDI between them; an interface thread makes random
// parameter, text, program and chunk calls all the while, and records each with the block it came after.
// Replayed on one thread between the same blocks of a fresh instance, the same calls give the reference: the
// two-thread output stays finite and its peak stays near the reference's. Built with ThreadSanitizer
// (`make test-threads`), a race between the two threads fails the run as well.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "aeffectx.h"
#include "bundlefile.h"
#include "testsupport.h"

namespace tamblor::test {
namespace {

// The two-thread peak may differ from the one-thread peak by 12 dB either way: a call that meets a block
// boundary takes effect one block earlier or later than in the replay, and its order against the automation
// at that boundary may differ, which shifts when a setting plays but not which settings play. A half-written
// table or curve gives peaks orders of magnitude away. Below the input's own level (peak 1.2) no peak counts
// as a blast or as a loss.
constexpr float kPeakFactor = 4.0f, kPeakFloor = 1.5f;

// Every VST bundle, one line each. A bundle with a known fault is skipped, naming the fault; once it passes
// in the Release, the sanitizer and the ThreadSanitizer build, its text becomes null and it is held to the
// test. TAMBLOR_THREADS_ALL=1 runs the skipped ones too.
struct Subject {
    const char* bundle;
    const char* knownFault;  // null: held to the test
    // How far apart the peaks may be, for a bundle where which settings play depends on the block a call lands
    // in; ThreadSanitizer is then what finds a race.
    float peakFactor = kPeakFactor;
};
// clang-format off
const Subject kSubjects[] = {
    {"binaural-vst", nullptr},
    {"compand-vst", nullptr},
    {"halvorn-vst", nullptr},
    {"matrix-vst", nullptr},
    {"orvane-vst", nullptr},
    // What a learn gathers, and so the curves it leaves, depends on the block each switch, program change and
    // chunk lands in; with a depth of up to 2 on curves of up to 48 dB, a makeup of up to 60 dB and a tilt of
    // up to 60 dB, one block either way moves the peak by up to some 45 dB on one thread alone.
    {"quenmire-vst", nullptr, 1e4f},
    {"skelwing-vst", nullptr},
};
// clang-format on

constexpr double kRate = 44100;
constexpr VstInt32 kMinBlock = 64, kMaxBlock = 1024;
// The two threads play side by side for this long, and for at least so many blocks (a few seconds of audio
// at the mean block size), in any build. TAMBLOR_THREADS_SECONDS sets another time, for a longer search.
constexpr double kSeconds = 1.5;
constexpr uint32_t kMinBlocks = 400;
// The interface thread waits for the next block after this many calls, so that the record stays small and
// both threads stay busy side by side.
constexpr uint32_t kCallsPerBlock = 16;
// ---- random numbers ----------------------------------------------------------------------------------------

class Random {
public:
    explicit Random(uint32_t seed) : noise_(seed) {}
    uint32_t below(uint32_t n) { return n ? noise_.nextInt() % n : 0; }
    float unit() { return float(noise_.nextInt() >> 8) / float(1u << 24); }

private:
    Noise noise_;
};

// ---- the host --------------------------------------------------------------------------------------------

// Which role the calling thread plays: the audio thread, and whether it is inside a process call. In the
// one-thread replay the same thread takes both roles in turn. The host's answers depend on nothing else, so
// the host itself shares nothing writable between the threads.
thread_local bool tlAudioSide = false;
thread_local bool tlInProcess = false;

struct AudioRole {
    AudioRole() { tlAudioSide = true; }
    ~AudioRole() { tlAudioSide = false; }
};

VstTimeInfo timeAt(double samplePos) {
    VstTimeInfo t{};
    t.samplePos = samplePos;
    t.sampleRate = kRate;
    t.tempo = 120;
    t.ppqPos = samplePos / kRate * t.tempo / 60.0;
    t.barStartPos = std::floor(t.ppqPos / 4.0) * 4.0;
    t.nanoSeconds = samplePos / kRate * 1e9;
    t.timeSigNumerator = t.timeSigDenominator = 4;
    t.flags =
        kVstTransportPlaying | kVstNanosValid | kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstTimeSigValid;
    return t;
}

// What the host knows of one instance. Set up before either thread starts; afterwards only `time` changes,
// and only on the audio thread: other threads are given a time that never changes.
struct Instance {
    AEffect* effect = nullptr;
    std::string directory;
    VstTimeInfo time = timeAt(0);
};

VstTimeInfo* interfaceTime() {
    static VstTimeInfo t = timeAt(0);
    return &t;
}

VstIntPtr hostCallback(AEffect* effect, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float) {
    static const char* const kCanDo[] = {"sendVstEvents",    "sendVstMidiEvent",    "sendVstTimeInfo",
                                         "receiveVstEvents", "receiveVstMidiEvent", "supplyIdle",
                                         "startStopProcess"};
    auto* instance = effect ? static_cast<Instance*>(effect->user) : nullptr;
    auto copy = [&](const char* text) {
        if (ptr) std::strcpy(static_cast<char*>(ptr), text);
        return ptr ? 1 : 0;
    };
    switch (opcode) {
    case audioMasterVersion: return kVstVersion;
    case audioMasterWantMidi: return 1;
    case audioMasterGetTime:
        return reinterpret_cast<VstIntPtr>(instance && tlAudioSide ? &instance->time : interfaceTime());
    case audioMasterIOChanged:
    case audioMasterNeedIdle:
    case audioMasterUpdateDisplay:
    case audioMasterBeginEdit:
    case audioMasterEndEdit: return 1;
    case audioMasterGetSampleRate: return VstIntPtr(kRate);
    case audioMasterGetBlockSize: return kMaxBlock;
    case audioMasterGetCurrentProcessLevel: return tlInProcess ? 2 : 1;  // realtime : user interface
    case audioMasterGetAutomationState: return 1;                        // off
    case audioMasterGetVendorString: return copy("Tamblor");
    case audioMasterGetProductString: return copy("tamblor threads test");
    case audioMasterGetVendorVersion: return 1;
    case audioMasterGetLanguage: return 1;
    case audioMasterGetDirectory: return instance ? reinterpret_cast<VstIntPtr>(instance->directory.c_str()) : 0;
    case audioMasterCanDo:
        if (!ptr) return 0;
        for (const char* c : kCanDo)
            if (!std::strcmp(static_cast<const char*>(ptr), c)) return 1;
        return 0;
    default: return 0;  // automation reports, idle, MIDI out: nothing to keep
    }
}

// One instance of a bundle, opened and started as a host does before it plays.
class Plugin {
public:
    bool open(const std::string& path, std::string& error) {
        lib_ = host::openBundle(path, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE, error);
        if (!lib_) return false;
        using Entry = AEffect* (*)(audioMasterCallback);
        auto entry = reinterpret_cast<Entry>(dlsym(lib_, "VSTPluginMain"));
        if (!entry) {
            error = path + ": no VSTPluginMain";
            return false;
        }
        instance_.directory = std::filesystem::absolute(path).parent_path().string();
        instance_.effect = entry(&hostCallback);
        if (!instance_.effect) {
            error = path + ": the entry returned no effect";
            return false;
        }
        e()->user = &instance_;
        dispatch(effOpen);
        dispatch(effSetSampleRate, 0, 0, nullptr, float(kRate));
        dispatch(effSetBlockSize, 0, kMaxBlock);
        dispatch(effMainsChanged, 0, 1);
        dispatch(effStartProcess);
        return true;
    }
    ~Plugin() {
        if (e()) {
            dispatch(effStopProcess);
            dispatch(effMainsChanged, 0, 0);
            dispatch(effClose);
        }
        if (lib_) dlclose(lib_);  // the module stays (RTLD_NODELETE); the handle is released
    }
    AEffect* e() const { return instance_.effect; }
    Instance& instance() { return instance_; }
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0) {
        return e()->dispatcher(e(), opcode, index, value, ptr, opt);
    }

private:
    void* lib_ = nullptr;
    Instance instance_;
};

// ---- the audio thread ------------------------------------------------------------------------------------

// What the audio thread does, block after block, all of it from its seed: the block sizes, the automation
// and MIDI before each block, the input. Its two runs (two threads, and the replay) are the same.
class AudioSide {
public:
    AudioSide(uint32_t seed, Plugin& plugin)
        : plugin_(plugin),
          random_(seed),
          noise_(seed ^ 0x5bd1e995u, 0.2f),
          midi_(plugin.dispatch(effCanDo, 0, 0, const_cast<char*>("receiveVstMidiEvent")) == 1),
          in_(size_t(std::max(plugin.e()->numInputs, 1)), std::vector<float>(kMaxBlock)),
          out_(size_t(std::max(plugin.e()->numOutputs, 1)), std::vector<float>(kMaxBlock)),
          phase_(in_.size(), 0.0) {
        peak.assign(out_.size(), 0.0f);
        nonFinite.assign(out_.size(), 0);
        for (auto& c : in_) inputs_.push_back(c.data());
        for (auto& c : out_) outputs_.push_back(c.data());
        eventList_.resize(offsetof(VstEvents, events) + sizeof(VstEvent*) * kMaxEvents);
    }

    // Automation and MIDI for the next block, and its input.
    void prepare() {
        AudioRole role;
        AEffect* e = plugin_.e();
        frames_ = kMinBlock + VstInt32(random_.below(kMaxBlock - kMinBlock + 1));
        if (random_.below(2) == 0)
            for (uint32_t n = 1 + random_.below(3); n > 0; --n)
                e->setParameter(e, VstInt32(random_.below(uint32_t(e->numParams))), random_.unit());
        if (midi_) sendMidi();
        for (size_t c = 0; c < in_.size(); ++c) {
            const double step = 2 * M_PI * (220.0 + 110.0 * double(c)) / kRate;
            for (VstInt32 i = 0; i < frames_; ++i) {
                in_[c][size_t(i)] = float(std::sin(phase_[c])) + noise_.next();
                phase_[c] = std::fmod(phase_[c] + step, 2 * M_PI);
            }
        }
    }

    // The block, and what it gave.
    void process() {
        AudioRole role;
        AEffect* e = plugin_.e();
        for (auto& c : out_) std::fill(c.begin(), c.end(), 0.0f);
        tlInProcess = true;
        e->processReplacing(e, inputs_.data(), outputs_.data(), frames_);
        tlInProcess = false;
        for (size_t c = 0; c < out_.size(); ++c)
            for (VstInt32 i = 0; i < frames_; ++i) {
                const float v = out_[c][size_t(i)];
                if (!std::isfinite(v))
                    ++nonFinite[c];
                else
                    peak[c] = std::max(peak[c], std::fabs(v));
            }
        plugin_.instance().time = timeAt(plugin_.instance().time.samplePos + frames_);
    }

    std::vector<float> peak;        // per output, of the finite samples
    std::vector<size_t> nonFinite;  // per output

private:
    static constexpr int kMaxEvents = 4;
    // Up to four events at random frames of the block: control changes (the controllers the bundles map,
    // and some they do not), notes on and off.
    void sendMidi() {
        static const unsigned char kControllers[] = {1, 7, 10, 11, 12, 13, 64, 72, 73, 74, 75, 76, 77, 78};
        const int count = int(random_.below(kMaxEvents + 1));
        if (count == 0) return;
        VstInt32 deltas[kMaxEvents];
        for (int i = 0; i < count; ++i) deltas[i] = VstInt32(random_.below(uint32_t(frames_)));
        std::sort(deltas, deltas + count);
        auto* list = reinterpret_cast<VstEvents*>(eventList_.data());
        list->numEvents = count;
        list->reserved = 0;
        for (int i = 0; i < count; ++i) {
            VstMidiEvent& m = events_[i];
            m = VstMidiEvent{};
            m.type = kVstMidiType;
            m.byteSize = sizeof m;
            m.deltaFrames = deltas[i];
            const uint32_t kind = random_.below(10);
            if (kind < 6) {
                m.midiData[0] = char(0xB0);
                m.midiData[1] = char(kControllers[random_.below(sizeof kControllers)]);
                m.midiData[2] = char(random_.below(128));
            } else {
                m.midiData[0] = char(kind < 9 ? 0x90 : 0x80);
                m.midiData[1] = char(random_.below(128));
                m.midiData[2] = char(random_.below(128));
            }
            list->events[i] = reinterpret_cast<VstEvent*>(&m);
        }
        plugin_.dispatch(effProcessEvents, 0, 0, list);
    }

    Plugin& plugin_;
    Random random_;
    Noise noise_;
    const bool midi_;
    std::vector<std::vector<float>> in_, out_;
    std::vector<float*> inputs_, outputs_;
    std::vector<double> phase_;
    VstInt32 frames_ = 0;
    VstMidiEvent events_[kMaxEvents]{};
    std::vector<char> eventList_;
};

// ---- the interface thread --------------------------------------------------------------------------------

enum class Op : uint8_t {
    setParameter,
    getParameter,
    parameterName,
    parameterLabel,
    parameterDisplay,
    setProgram,           // without effBeginSetProgram/effEndSetProgram, as some hosts do
    setProgramBracketed,  // inside them
    getProgram,
    programName,
    programNameIndexed,
    setProgramName,
    vu,
    getChunk,  // index 1: the program; 0: the bank
    setChunk,  // a chunk the instance gave earlier, of the same kind
};

// Out of 100: mostly parameters and their texts, as a host's generic editor makes them.
struct Weight {
    Op op;
    uint32_t weight;
};
const Weight kWeights[] = {
    {Op::setParameter, 24},     {Op::getParameter, 12},      {Op::parameterName, 4},       {Op::parameterLabel, 4},
    {Op::parameterDisplay, 12}, {Op::setProgram, 4},         {Op::setProgramBracketed, 3}, {Op::getProgram, 4},
    {Op::programName, 4},       {Op::programNameIndexed, 4}, {Op::setProgramName, 1},      {Op::vu, 4},
    {Op::getChunk, 10},         {Op::setChunk, 10},
};

struct Call {
    uint32_t block = 0;  // the blocks begun when the call returned: it is replayed before the next one
    Op op = Op::getParameter;
    int32_t index = 0;
    float value = 0;
    int32_t chunk = -1;  // setChunk: which of the recorded chunks
};

// Makes one call on `plugin`. A chunk it returns is copied to `got`, when given.
void perform(Plugin& plugin, const Call& c, const std::vector<std::vector<char>>& chunks, std::vector<char>* got) {
    AEffect* e = plugin.e();
    char text[256] = {};
    switch (c.op) {
    case Op::setParameter: e->setParameter(e, c.index, c.value); break;
    case Op::getParameter: (void)e->getParameter(e, c.index); break;
    case Op::parameterName: plugin.dispatch(effGetParamName, c.index, 0, text); break;
    case Op::parameterLabel: plugin.dispatch(effGetParamLabel, c.index, 0, text); break;
    case Op::parameterDisplay: plugin.dispatch(effGetParamDisplay, c.index, 0, text); break;
    case Op::setProgram: plugin.dispatch(effSetProgram, 0, c.index); break;
    case Op::setProgramBracketed:
        plugin.dispatch(effBeginSetProgram);
        plugin.dispatch(effSetProgram, 0, c.index);
        plugin.dispatch(effEndSetProgram);
        break;
    case Op::getProgram: plugin.dispatch(effGetProgram); break;
    case Op::programName: plugin.dispatch(effGetProgramName, 0, 0, text); break;
    case Op::programNameIndexed: plugin.dispatch(effGetProgramNameIndexed, c.index, -1, text); break;
    case Op::setProgramName:
        std::snprintf(text, kVstMaxProgNameLen, "take %d", c.index);
        plugin.dispatch(effSetProgramName, 0, 0, text);
        break;
    case Op::vu: plugin.dispatch(effGetVu); break;
    case Op::getChunk: {
        void* data = nullptr;
        const VstIntPtr size = plugin.dispatch(effGetChunk, c.index, 0, &data);
        if (got) got->clear();
        if (got && size > 0 && data) got->assign(static_cast<const char*>(data), static_cast<const char*>(data) + size);
        break;
    }
    case Op::setChunk: {
        std::vector<char> copy = chunks[size_t(c.chunk)];  // the plug-in keeps nothing of the host's
        plugin.dispatch(effSetChunk, c.index, VstIntPtr(copy.size()), copy.data());
        break;
    }
    }
}

// The interface thread's random calls. Chunks it is given are kept (a few of each kind) to be set again later;
// every chunk it sets is in `chunks`, for the replay.
class InterfaceSide {
public:
    InterfaceSide(uint32_t seed, AEffect* e) : random_(seed), params_(e->numParams), programs_(e->numPrograms) {}

    Call next() {
        Call c;
        uint32_t pick = random_.below(100);
        for (const auto& w : kWeights) {
            if (pick < w.weight) {
                c.op = w.op;
                break;
            }
            pick -= w.weight;
        }
        switch (c.op) {
        case Op::setParameter:
        case Op::getParameter:
        case Op::parameterName:
        case Op::parameterLabel:
        case Op::parameterDisplay:
            c.index = int32_t(random_.below(uint32_t(params_)));
            c.value = random_.unit();
            break;
        case Op::setProgram:
        case Op::setProgramBracketed:
        case Op::programNameIndexed: c.index = int32_t(random_.below(uint32_t(programs_))); break;
        case Op::setProgramName: c.index = int32_t(random_.below(1000)); break;
        case Op::getChunk: c.index = int32_t(random_.below(2)); break;
        case Op::setChunk: {
            c.index = int32_t(random_.below(2));
            const auto& pool = pool_[c.index];
            if (pool.empty()) {
                c.op = Op::getChunk;  // nothing of that kind given yet: ask for one
                break;
            }
            c.chunk = pool[random_.below(uint32_t(pool.size()))];
            break;
        }
        default: break;
        }
        return c;
    }

    // Keeps a chunk the instance gave, now and then, while there is room.
    void keep(int32_t kind, std::vector<char>& got) {
        if (got.empty() || chunks.size() >= kMaxChunks) return;
        auto& pool = pool_[kind];
        if (!pool.empty() && random_.below(8) != 0) return;
        chunks.push_back(std::move(got));
        if (pool.size() < kPool)
            pool.push_back(int32_t(chunks.size() - 1));
        else
            pool[random_.below(kPool)] = int32_t(chunks.size() - 1);
    }

    std::vector<std::vector<char>> chunks;

private:
    static constexpr size_t kMaxChunks = 48, kPool = 4;
    Random random_;
    const VstInt32 params_, programs_;
    std::vector<int32_t> pool_[2];
};

// ---- the test ----------------------------------------------------------------------------------------------

struct Outcome {
    std::vector<float> peak;
    std::vector<size_t> nonFinite;
};

void PrintTo(const Subject& s, std::ostream* os) { *os << s.bundle; }

class TwoThreads : public ::testing::TestWithParam<Subject> {};

TEST_P(TwoThreads, PlayAsOnOneThread) {
    const Subject& s = GetParam();
    const char* all = std::getenv("TAMBLOR_THREADS_ALL");
    if (s.knownFault && !(all && *all && std::strcmp(all, "0") != 0)) GTEST_SKIP() << s.bundle << ": " << s.knownFault;
    const std::string path = bundlePath(s.bundle);
    if (!std::filesystem::exists(path)) GTEST_SKIP() << s.bundle << " not built";
    SCOPED_TRACE(seedText());
    const uint32_t audioSeed = seed() * 2654435761u + 1, interfaceSeed = seed() * 2246822519u + 2;

    // Two threads: the audio thread plays the blocks while this one makes its calls.
    const char* given = std::getenv("TAMBLOR_THREADS_SECONDS");
    const double seconds = given && std::atof(given) > 0 ? std::atof(given) : kSeconds;
    std::vector<Call> calls;
    std::vector<std::vector<char>> chunks;
    uint32_t blocks = 0;
    Outcome live;
    {
        Plugin plugin;
        std::string error;
        ASSERT_TRUE(plugin.open(path, error)) << error;
        AudioSide audio(audioSeed, plugin);
        InterfaceSide gui(interfaceSeed, plugin.e());
        std::atomic<bool> go{false}, done{false};
        std::atomic<uint32_t> begun{0};
        std::thread audioThread([&] {
            while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
            const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
            for (uint32_t b = 0; b < kMinBlocks || std::chrono::steady_clock::now() < end; ++b) {
                audio.prepare();
                begun.store(b + 1, std::memory_order_release);
                audio.process();
                blocks = b + 1;
            }
            done.store(true, std::memory_order_release);
        });
        go.store(true, std::memory_order_release);
        uint32_t block = 0, made = 0;
        std::vector<char> got;
        while (!done.load(std::memory_order_acquire)) {
            const uint32_t now = begun.load(std::memory_order_acquire);
            if (now != block) block = now, made = 0;
            if (made == kCallsPerBlock) {
                std::this_thread::yield();
                continue;
            }
            Call c = gui.next();
            perform(plugin, c, gui.chunks, &got);
            if (c.op == Op::getChunk) gui.keep(c.index, got);
            c.block = begun.load(std::memory_order_acquire);
            calls.push_back(c);
            ++made;
        }
        audioThread.join();
        live = {audio.peak, audio.nonFinite};
        chunks = std::move(gui.chunks);
    }

    // One thread: the same calls, each before the first block that began after it returned.
    Outcome reference;
    {
        Plugin plugin;
        std::string error;
        ASSERT_TRUE(plugin.open(path, error)) << error;
        AudioSide audio(audioSeed, plugin);
        size_t next = 0;
        for (uint32_t b = 0; b < blocks; ++b) {
            for (; next < calls.size() && calls[next].block <= b; ++next) perform(plugin, calls[next], chunks, nullptr);
            audio.prepare();
            audio.process();
        }
        for (; next < calls.size(); ++next) perform(plugin, calls[next], chunks, nullptr);
        reference = {audio.peak, audio.nonFinite};
    }

    std::printf("%s, %s: %u blocks, %zu interface calls, peaks", s.bundle, seedText().c_str(), blocks, calls.size());
    for (size_t c = 0; c < live.peak.size(); ++c) std::printf(" %g (one thread %g)", live.peak[c], reference.peak[c]);
    std::printf("\n");
    for (size_t c = 0; c < live.peak.size(); ++c) {
        SCOPED_TRACE("output " + std::to_string(c));
        EXPECT_EQ(live.nonFinite[c], 0u) << "samples that are not finite, two threads";
        EXPECT_EQ(reference.nonFinite[c], 0u) << "samples that are not finite, one thread";
        EXPECT_LE(live.peak[c], std::max(s.peakFactor * reference.peak[c], kPeakFloor))
            << "the two-thread peak is far above the one-thread peak " << reference.peak[c];
        EXPECT_LE(reference.peak[c], std::max(s.peakFactor * live.peak[c], kPeakFloor))
            << "the two-thread peak is far below the one-thread peak " << reference.peak[c];
    }
}

std::string subjectName(const ::testing::TestParamInfo<Subject>& info) {
    std::string n = info.param.bundle;
    std::replace(n.begin(), n.end(), '-', '_');
    return n;
}

INSTANTIATE_TEST_SUITE_P(VstBundles, TwoThreads, ::testing::ValuesIn(kSubjects), subjectName);

}  // namespace
}  // namespace tamblor::test
