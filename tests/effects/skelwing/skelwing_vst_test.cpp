// The Skelwing VST effect: parameter texts, programs, note-ons through processEvents, resume, the glide
// through setParameter, the time lock in a host without tempo, and both outputs of a mono instance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Skelwing.h"
#include "testsupport.h"

namespace {

// Drives plug-in instances directly, with a null host callback, and compares what they report,
// what they render and the engine's own fields with worked figures. Settings go in through
// setParameter, setProgram or a MIDI event, and audio goes through processReplacing. Until a block
// has run on another thread, a change reaches the engine within the call that makes it, so several
// tests read engine fields straight afterwards. The thread tests run their blocks through
// AudioThread first, and from then on changes wait for the next block. Expected values often rest
// on the defaults, so each test builds its own instance.
std::unique_ptr<Skelwing> make() { return std::make_unique<Skelwing>(nullptr); }

// The value stays set in fx afterwards, so a later call can depend on an earlier one. The buffer
// is zeroed first, so a display method that writes nothing gives an empty string instead of stray
// bytes.
std::string display(Skelwing& fx, VstInt32 index, float value) {
    fx.setParameter(index, value);
    char text[256];
    std::memset(text, 0, sizeof text);
    fx.getParameterDisplay(index, text);
    return text;
}

// Wraps one short MIDI message in a one-event list and returns what processEvents answers. Both
// structures live on this stack frame, so they are valid only during the call. A status such as
// 0x90 is negative where char is signed, but its bits are the same.
VstInt32 sendNote(Skelwing& fx, int status, int note, int velocity) {
    VstMidiEvent m{};
    m.type = kVstMidiType;
    m.byteSize = sizeof m;
    m.midiData[0] = char(status);
    m.midiData[1] = char(note);
    m.midiData[2] = char(velocity);
    VstEvents events{};
    events.numEvents = 1;
    // The list holds generic event pointers. VstMidiEvent begins with the same fields as VstEvent,
    // and the type set above tells the receiver which layout it has.
    events.events[0] = reinterpret_cast<VstEvent*>(&m);
    return fx.processEvents(&events);
}

TEST(SkelwingVst, ParameterTexts) {
    auto fx = make();
    struct Case {
        VstInt32 index;
        float value;
        const char* text;
    };
    // Values map to steps or curves: the time rows fit 5000^value ms, so 0.3 gives 12.9. Pitch
    // factor has steps 0 to 35, so 0.5 falls at 17.5 and shows step 17, 10:7. Octave is (value -
    // 0.5) * 6, held to -3..3, which is why 1e9 still reads 3.
    const Case cases[] = {
        // clang-format off
        {Skelwing::kTime, 0.0f, "1.0"},        {Skelwing::kTime, 1.0f, "5000.0"},   {Skelwing::kTime, 0.3f, "12.9"},
        {Skelwing::kPitchFactor, 1.0f, "2:1"}, {Skelwing::kPitchFactor, 0.5f, "10:7"},
        {Skelwing::kPitchFactor, 0.0f, "1:1"}, {Skelwing::kPitchFactor, -3.0f, "1:1"},
        {Skelwing::kPitchFactor, NAN, "1:1"},  {Skelwing::kFeedback, 0.5f, "100.0"}, {Skelwing::kOctave, 0.5f, "0"},
        {Skelwing::kOctave, 0.0f, "-3"},       {Skelwing::kOctave, 1.0f, "3"},      {Skelwing::kOctave, 1e9f, "3"},
        {Skelwing::kLoopDepth, 0.25f, "25.0"}, {Skelwing::kMix, 1.0f, "100.0"},     {Skelwing::kTimeLock, 0.5f, "on"},
        {Skelwing::kTimeLock, 0.49f, "off"},   {Skelwing::kMidiTuning, 0.5f, "12et"}, {Skelwing::kMidiTuning, 0.0f, "just"},
        // clang-format on
    };
    // All rows share one instance, so their order matters: the pitch rows expect ratios and must
    // come before the row that switches the tuning to 12et, under which the pitch text is in
    // cents.
    for (const Case& c : cases) EXPECT_EQ(display(*fx, c.index, c.value), c.text) << c.index << " at " << c.value;

    // Names and labels; parameters 0 and 1 write nothing.
    const char* names[] = {"time",       "pitch factor", "feedback",  "octave",
                           "loop depth", "mix",          "time lock", "MIDI tuning"};
    const char* labels[] = {"ms", "", "%", "", "%", "%", "", ""};
    for (VstInt32 i = 2; i < 10; ++i) {
        char name[64], label[64];
        fx->getParameterName(i, name);
        fx->getParameterLabel(i, label);
        EXPECT_STREQ(name, names[i - 2]);
        EXPECT_STREQ(label, labels[i - 2]);
    }
    for (VstInt32 i : {0, 1}) {
        // The word is a marker: if the name, label or display call wrote anything, even an empty
        // string, it would be gone.
        char text[8] = "keep";
        fx->setParameter(i, 0.7f);
        EXPECT_EQ(fx->getParameter(i), 0.0f);
        fx->getParameterName(i, text);
        fx->getParameterLabel(i, text);
        fx->getParameterDisplay(i, text);
        EXPECT_STREQ(text, "keep");
    }
}

TEST(SkelwingVst, ProgramsAndNames) {
    auto fx = make();
    char text[64];
    EXPECT_FALSE(fx->getProgramNameIndexed(0, 10, text));
    EXPECT_FALSE(fx->getProgramNameIndexed(0, -1, text));
    // An assertion that ends the test, because text is still uninitialised if the call fails and
    // the next line would read it.
    ASSERT_TRUE(fx->getProgramNameIndexed(0, 9, text));
    EXPECT_STREQ(text, "User");
    // Program defaults: time 0.3 (12.9 ms), mix 0.5, loop depth 0.25, octave 0.5.
    EXPECT_FLOAT_EQ(fx->getParameter(Skelwing::kTime), 0.3f);
    EXPECT_FLOAT_EQ(fx->getParameter(Skelwing::kMix), 0.5f);
    EXPECT_FLOAT_EQ(fx->getParameter(Skelwing::kLoopDepth), 0.25f);
    EXPECT_FLOAT_EQ(fx->getParameter(Skelwing::kOctave), 0.5f);

    fx->setProgram(2);
    char init[] = "Init";
    // A plain "Init" reads back with the program's number counted from 1, so program index 2 gives
    // "Init 3".
    fx->setProgramName(init);
    fx->getProgramName(text);
    EXPECT_STREQ(text, "Init 3");
    char longName[] = "a name far longer than the record keeps";
    fx->setProgramName(longName);
    fx->getProgramName(text);
    // 23 characters are kept, here "a name far longer than " with its trailing space.
    EXPECT_EQ(std::string(text), std::string(longName).substr(0, 23));

    // Each program keeps its own values; indexes outside the bank are ignored.
    fx->setParameter(Skelwing::kFeedback, 0.8f);
    fx->setProgram(3);
    EXPECT_FLOAT_EQ(fx->getParameter(Skelwing::kFeedback), 0.0f);
    fx->setProgram(2);
    EXPECT_FLOAT_EQ(fx->getParameter(Skelwing::kFeedback), 0.8f);
    for (VstInt32 bad : {-1, 10, 1 << 30}) {
        fx->setProgram(bad);
        EXPECT_EQ(fx->getProgram(), 2);
        EXPECT_FLOAT_EQ(fx->getParameter(Skelwing::kFeedback), 0.8f);
    }
}

TEST(SkelwingVst, NoteOnsSetPitchAndOctave) {
    struct Case {
        int status, note, velocity;
        float tuning;
        float pitch, octave;  // expected values; NAN: unchanged
        const char* pitchText;
        const char* octaveText;
    };
    const float unchanged = NAN;
    // Note 69 is 5 octaves and 9 semitones; less the 5 octaves of note 60 that is octave 0, with
    // the ninth semitone as 5:3 or 900 cents. Note 127 is 10 octaves and 7 semitones, so octave 5
    // is held at 3 and stored as 3.1 / 6 + 0.5, slightly above 1. Note 0 is held at -3 and stored
    // slightly below 0. The display must still name the end octaves.
    const Case cases[] = {
        {0x90, 69, 100, 0.0f, 24.1f / 35, float(0.1 / 6 + 0.5), "5:3", "0"},
        {0x9F, 69, 1, 1.0f, 25.1f / 35, float(0.1 / 6 + 0.5), "900c", "0"},
        {0x90, 0, 64, 0.0f, 0.1f / 35, float(-3.0001 / 6 + 0.5), "1:1", "-3"},
        {0x90, 127, 64, 0.0f, 19.1f / 35, float(3.1 / 6 + 0.5), "3:2", "3"},
        {0x90, 69, 0, 0.0f, unchanged, unchanged, "1:1", "0"},    // velocity 0
        {0x80, 69, 100, 0.0f, unchanged, unchanged, "1:1", "0"},  // note-off
        {0xB0, 69, 100, 0.0f, unchanged, unchanged, "1:1", "0"},  // controller
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.status << std::dec << " " << c.note << " " << c.velocity);
        auto fx = make();
        fx->setParameter(Skelwing::kMidiTuning, c.tuning);
        // The answer is 1 for messages that change nothing as well.
        EXPECT_EQ(sendNote(*fx, c.status, c.note, c.velocity), 1);
        const float pitch = std::isnan(c.pitch) ? 0.0f : c.pitch, octave = std::isnan(c.octave) ? 0.5f : c.octave;
        EXPECT_FLOAT_EQ(fx->getParameter(Skelwing::kPitchFactor), pitch);
        EXPECT_FLOAT_EQ(fx->getParameter(Skelwing::kOctave), octave);
        char text[64];
        fx->getParameterDisplay(Skelwing::kPitchFactor, text);
        EXPECT_STREQ(text, c.pitchText);
        fx->getParameterDisplay(Skelwing::kOctave, text);
        EXPECT_STREQ(text, c.octaveText);
    }
    // Every octave a note can ask for reaches the engine as that octave.
    for (int octave = -3; octave <= 3; ++octave) {
        auto fx = make();
        sendNote(*fx, 0x90, 60 + 12 * octave, 90);
        // The expected increment is 2^octave - 1: -0.875 at octave -3, 0 at octave 0 and 7 at
        // octave 3.
        EXPECT_FLOAT_EQ(fx->engine.headIncrementFor(0, fx->getParameter(Skelwing::kOctave)),
                        float(std::exp2(octave) - 1))
            << octave;
    }
}

TEST(SkelwingVst, ResumeClearsAndKeepsTheRateInItsRange) {
    struct Case {
        float rate, after;
    };
    // A rate outside 44100 to 192000 is replaced by 44100, not moved to the nearest limit: 384000
    // becomes 44100. NAN must end there too, although every ordered comparison with it is false.
    const Case cases[] = {{22050, 44100},   {44100, 44100},  {96000, 96000},
                          {192000, 192000}, {384000, 44100}, {NAN, 44100}};
    for (const Case& c : cases) {
        auto fx = make();
        fx->processingRate = c.rate;
        // Marks left in a delay line and a filter state. No block has run on another thread, so
        // resume has to clear them before it returns.
        fx->engine.line1[5] = 1.0f;
        fx->engine.dc1Out = 0.5f;
        fx->resume();
        EXPECT_EQ(fx->processingRate, c.after) << c.rate;
        EXPECT_EQ(fx->engine.line1[5], 0.0f);
        EXPECT_EQ(fx->engine.dc1Out, 0.0f);
    }
}

// A time change set so that the glide lands exactly on it stops there and the effect goes on playing.
TEST(SkelwingVst, TimeGlideSetToLandExactlyStops) {
    auto fx = make();
    fx->processingRate = 32768.0f;  // half a second: 16384 steps
    // From 0.25 to 0.75: a step of 2^-15 per sample, exact in single precision.
    fx->engine.timeCurrent = 0.25f;
    // The step is worked out from timeCurrent during this call, so the starting point must be set
    // first: (0.75 - 0.25) / 16384 = 2^-15.
    fx->setParameter(Skelwing::kTime, 0.75f);
    ASSERT_EQ(fx->engine.timeStep, 1.0f / 32768);
    std::vector<float> in(4096, 0.25f), outL(4096), outR(4096);
    float* ins[2] = {in.data(), in.data()};
    float* outs[2] = {outL.data(), outR.data()};
    // The target is reached after 16384 samples, the end of the fourth block. The other six would
    // carry the time past 0.75 if the exact landing were missed.
    for (int block = 0; block < 10; ++block) fx->processReplacing(ins, outs, 4096);
    EXPECT_EQ(fx->engine.timeCurrent, 0.75f);
    EXPECT_EQ(fx->engine.timeStep, 0.0f);
}

TEST(SkelwingVst, TimeLockWithoutTempoPlaysUnlocked) {
    auto fx = make();
    fx->setParameter(Skelwing::kTimeLock, 1.0f);
    fx->setParameter(Skelwing::kPitchFactor, 1.0f);
    fx->setParameter(Skelwing::kOctave, 1.0f);
    // None of these gives a usable beat length: 60 / tempo would be infinite, negative or NaN. The
    // instance is kept across the loop, so a bad value left in a line by one tempo can still show
    // up under the next.
    for (float tempo : {0.0f, -10.0f, NAN}) {
        fx->tempo = tempo;
        std::vector<float> in(2048), outL(2048), outR(2048);
        tamblor::test::Noise(tamblor::test::seed(), 0.5f).fill(in);
        float* ins[2] = {in.data(), in.data()};
        float* outs[2] = {outL.data(), outR.data()};
        fx->processReplacing(ins, outs, 2048);
        EXPECT_TRUE(tamblor::test::countValues(outL).finite()) << tempo;
    }
}

// With the stereo flag 0 (every plain VST host) the second output carries the first; with 1 each side is
// its own channel.
TEST(SkelwingVst, BothOutputsAreWritten) {
    for (int32_t stereo : {0, 1}) {
        SCOPED_TRACE(stereo);
        auto fx = make();
        fx->stereo = stereo;
        fx->setParameter(Skelwing::kMix, 1.0f);
        // The right output starts at 123, so leaving it unwritten fails either branch. The right
        // input is silent, so any noise on that side has leaked from the left.
        std::vector<float> l(4096), r(4096, 0.0f), outL(4096), outR(4096, 123.0f);
        tamblor::test::Noise(tamblor::test::seed(), 0.5f).fill(l);
        float* ins[2] = {l.data(), r.data()};
        float* outs[2] = {outL.data(), outR.data()};
        fx->processReplacing(ins, outs, 4096);
        if (stereo == 0) {
            EXPECT_EQ(outR, outL);
        } else {
            float loudest = 0;
            for (float x : outR) loudest = std::max(loudest, std::fabs(x));
            EXPECT_LT(loudest, 1e-5f);  // the silent right input's own line
            EXPECT_NE(outR, outL);
        }
    }
}

// ---- a host's two threads: blocks on one, the interface's calls on another

// A host's audio thread: each block runs on it, so the engine is that thread's from the first block on.
struct AudioThread {
    Skelwing& fx;
    std::vector<float> in = std::vector<float>(256, 0.25f), outL = std::vector<float>(256),
                       outR = std::vector<float>(256);
    // Starts a thread for one block and joins it before returning. Blocks therefore fall strictly
    // between the test's own calls, and the join makes it valid to read the engine and the buffers
    // afterwards.
    void block() {
        std::thread([this] {
            float* ins[2] = {in.data(), in.data()};
            float* outs[2] = {outL.data(), outR.data()};
            fx.processReplacing(ins, outs, 256);
        }).join();
    }
};

// A value set on another thread reads back at once and reaches the engine at the next block; the time's
// glide then starts from where the time stands at that block. A later setting wins over an earlier one.
TEST(SkelwingVstThreads, ChangesFromAnotherThreadReachTheEngineAtTheNextBlock) {
    auto fx = make();
    fx->processingRate = 32768.0f;
    AudioThread audio{*fx};
    // This first block hands the engine to the other thread. Without it the settings below would
    // reach the engine at once and the checks for the old values would fail.
    audio.block();
    fx->setParameter(Skelwing::kFeedback, 0.5f);
    fx->setParameter(Skelwing::kFeedback, 0.75f);
    fx->setParameter(Skelwing::kOctave, 1.0f);
    fx->setParameter(Skelwing::kTime, 0.8f);
    EXPECT_EQ(fx->getParameter(Skelwing::kFeedback), 0.75f);
    char text[64];
    fx->getParameterDisplay(Skelwing::kOctave, text);
    EXPECT_STREQ(text, "3");
    // The getters above already give the new values, while the engine still holds the defaults it
    // had in the first block.
    EXPECT_EQ(fx->engine.feedbackTarget, 0.0f);
    EXPECT_EQ(fx->engine.octave, 0.5f);
    EXPECT_EQ(fx->engine.timeTarget, 0.3f);
    const float timeThen = fx->engine.timeCurrent;
    audio.block();
    EXPECT_EQ(fx->engine.feedbackCurrent, 0.75f);
    EXPECT_EQ(fx->engine.octave, 1.0f);
    EXPECT_EQ(fx->engine.timeTarget, 0.8f);
    EXPECT_EQ(fx->engine.timeStep, float((0.8 - double(timeThen)) / (0.5 * 32768)));
    // From 0.3 the step is about 0.5 / 16384, so 256 samples move the time by about 0.0078, to
    // 0.3078.
    EXPECT_EQ(fx->engine.timeCurrent, timeThen + 256 * fx->engine.timeStep);
}

// A program chosen on another thread reaches the engine whole, and resume's silence waits for the block.
TEST(SkelwingVstThreads, ProgramsAndResumeReachTheEngineWhole) {
    // Runs an audio block in the middle of a program change. This relies on setProgram sending its
    // values through the virtual setParameter, feedback before octave.
    struct Midway : Skelwing {
        using Skelwing::Skelwing;
        void setParameter(VstInt32 index, float value) override {
            Skelwing::setParameter(index, value);
            // With the pointer null this behaves as the plain effect, so the set-up calls run no
            // extra block.
            if (audio && index == kOctave) {
                audio->block();
                seenMidway = engine.feedbackTarget;
            }
        }
        AudioThread* audio = nullptr;
        // Not a feedback value the test sets, so a hook that never ran is told apart from one that
        // saw 0.9 or 0.
        float seenMidway = -1;
    } fx(nullptr);
    AudioThread audio{fx};
    audio.block();
    fx.setProgram(1);
    fx.setParameter(Skelwing::kFeedback, 0.9f);
    audio.block();
    ASSERT_EQ(fx.engine.feedbackTarget, 0.9f);
    fx.audio = &audio;
    fx.setProgram(0);  // feedback 0, set before the octave
    // The block inside the change must still see program 1's 0.9; a 0 here would mean that a
    // half-loaded program had reached the engine.
    EXPECT_EQ(fx.seenMidway, 0.9f);
    fx.audio = nullptr;
    audio.block();
    EXPECT_EQ(fx.engine.feedbackTarget, 0.0f);

    fx.setParameter(Skelwing::kMix, 1.0f);
    // Eight blocks of 256 write 2048 samples of input, the same length as the stretch of line
    // searched below.
    for (int i = 0; i < 8; ++i) audio.block();
    fx.resume();
    const float* line = fx.engine.line1;
    EXPECT_TRUE(std::any_of(line, line + 2048, [](float x) { return x != 0.0f; }));  // not yet
    // With silent input and the mix at 1, anything but exact zeros in the next block would come
    // from sound left in the lines.
    audio.in.assign(audio.in.size(), 0.0f);
    audio.block();
    EXPECT_EQ(audio.outL, std::vector<float>(256, 0.0f));
}

TEST(SkelwingVst, Identity) {
    auto fx = make();
    AEffect* e = fx->getAeffect();
    // The four characters "+skd" packed with the first in the highest byte. Shifts fix that order,
    // whereas the value of a multi-character constant is left to the implementation.
    EXPECT_EQ(e->uniqueID, ('+' << 24) | ('s' << 16) | ('k' << 8) | 'd');
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->numParams, 10);
    EXPECT_EQ(e->numPrograms, 10);
    // Without this flag a host saves programs as their separate parameter values, not as a block
    // of data from the plug-in.
    EXPECT_FALSE(e->flags & effFlagsProgramChunks);
    char text[64];
    EXPECT_TRUE(fx->getEffectName(text));
    EXPECT_STREQ(text, "+skelwing");
    EXPECT_TRUE(fx->getVendorString(text));
    EXPECT_STREQ(text, "Tamblor");
    char events[] = "receiveVstEvents", midi[] = "receiveVstMidiEvent", other[] = "sendVstEvents";
    // In canDo's convention 1 means yes and -1 means no, while 0 would mean not known.
    EXPECT_EQ(fx->canDo(events), 1);
    EXPECT_EQ(fx->canDo(midi), 1);
    EXPECT_EQ(fx->canDo(other), -1);
    EXPECT_EQ(fx->getPlugCategory(), kPlugCategEffect);
    EXPECT_EQ(fx->getVendorVersion(), 1000);
}

}  // namespace
