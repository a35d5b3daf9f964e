// The binaural effect's host-facing behaviour: parameters, programs, MIDI, texts and answers.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "binaural.h"

namespace {

// GoogleTest builds a new fixture for each test, so each starts from a freshly constructed effect.
// The null callback means that no host answers it.
class BinauralParams : public ::testing::Test {
protected:
    binaural fx{nullptr};

    // The buffer starts empty, so an index for which the effect writes nothing reads as an empty
    // string.
    std::string display(VstInt32 index) {
        char text[64] = "";
        fx.getParameterDisplay(index, text);
        return text;
    }
    std::string programName() {
        char text[64] = "";
        fx.getProgramName(text);
        return text;
    }
    // Packs the messages into one event list and returns the effect's answer. The list holds at
    // most 16 messages; more would write past its array.
    VstInt32 sendMidi(std::vector<std::array<unsigned char, 3>> messages, VstInt32 type = kVstMidiType) {
        std::vector<VstMidiEvent> midi(messages.size());
        // VstEvents declares only a two-entry pointer array as its tail, so this struct repeats
        // its layout with more room and is cast for the call.
        struct {
            VstInt32 numEvents;
            VstIntPtr reserved;
            VstEvent* events[16];
        } list{};
        for (size_t i = 0; i < messages.size(); ++i) {
            midi[i] = {};
            midi[i].type = type;
            midi[i].byteSize = sizeof(VstMidiEvent);
            for (int b = 0; b < 3; ++b) midi[i].midiData[b] = char(messages[i][size_t(b)]);
            // The list points into midi, which got its full size above. Growing it in this loop
            // could move the events and leave these pointers dangling.
            list.events[i] = reinterpret_cast<VstEvent*>(&midi[i]);
        }
        list.numEvents = VstInt32(messages.size());
        return fx.processEvents(reinterpret_cast<VstEvents*>(&list));
    }
};

TEST_F(BinauralParams, StartsAtTheDefaults) {
    EXPECT_EQ(fx.getParameter(binaural::kGain), 0.5f);
    EXPECT_EQ(display(binaural::kGain), "0.0");
    EXPECT_EQ(fx.azimuth, 0.0f);
    EXPECT_EQ(fx.getParameter(binaural::kAngle), 0.5f);
    EXPECT_EQ(fx.lfoSpeed, 0.0f);
    EXPECT_EQ(fx.getParameter(binaural::kLfoSpeed), 0.5f);
    EXPECT_EQ(fx.lfoDivide, 1);
    EXPECT_EQ(fx.getParameter(binaural::kLfoDivide), 0.0f);
    EXPECT_EQ(fx.filterSet, 0);
    EXPECT_EQ(fx.lfoPosition, 0.0f);
    EXPECT_EQ(fx.lfoSync, 0.0f);
    EXPECT_FALSE(fx.bypass);
    for (int k = 0; k < 8; ++k) {
        // Times and values are equal, so the default envelope is the identity: position 0.3 gives
        // value 0.3. Later tests rely on this.
        EXPECT_FLOAT_EQ(fx.pointTime[k], float(k) / 7.0f);
        EXPECT_FLOAT_EQ(fx.pointValue[k], float(k) / 7.0f);
    }
    AEffect* e = fx.getAeffect();
    EXPECT_EQ(e->numPrograms, 8);
    EXPECT_EQ(e->numParams, 25);
    EXPECT_EQ(e->numInputs, 1);
    EXPECT_EQ(e->numOutputs, 2);
    // The host is told of one engine block of delay, the same 128 samples by which the output
    // lags.
    EXPECT_EQ(e->initialDelay, 128);
    EXPECT_EQ(e->uniqueID, 0x63645672);
    EXPECT_EQ(e->flags & (effFlagsCanReplacing | effFlagsHasVu | effFlagsCanMono),
              effFlagsCanReplacing | effFlagsHasVu | effFlagsCanMono);
    EXPECT_EQ(e->flags & effFlagsHasEditor, 0);
    EXPECT_EQ(e->flags & effFlagsProgramChunks, effFlagsProgramChunks);
}

TEST_F(BinauralParams, ProgramsReadInitWithTheirNumberUntilRenamed) {
    for (int p = 0; p < 8; ++p) {
        fx.setProgram(p);
        EXPECT_EQ(programName(), "Init " + std::to_string(p + 1));
    }
    fx.setProgram(2);
    char name[] = "Wide sweep";
    fx.setProgramName(name);
    EXPECT_EQ(programName(), "Wide sweep");
    // Going back to the plain name brings the number back, so the number has to be added when the
    // name is read and not stored with it.
    char init[] = "Init";
    fx.setProgramName(init);
    EXPECT_EQ(programName(), "Init 3");
}

TEST_F(BinauralParams, LongProgramNamesAreCutToTheirField) {
    fx.setProgram(7);  // the bank's last record: an overrun would leave the bank
    std::string longName(200, 'x');
    fx.setProgramName(longName.data());
    // Of the 200 characters 23 remain, and the text must still be terminated for this comparison
    // to hold.
    EXPECT_EQ(programName(), std::string(23, 'x'));
    fx.setProgram(6);
    EXPECT_EQ(programName(), "Init 7");
}

TEST_F(BinauralParams, ProgramIndicesOutsideTheBankAreIgnored) {
    fx.setProgram(4);
    // A gain other than the default makes the last check meaningful: the value must still be in
    // program 4 after the refused switches.
    fx.setParameter(binaural::kGain, 0.75f);
    for (VstInt32 bad : {-1, 8, 1000, -100000}) {
        fx.setProgram(bad);
        EXPECT_EQ(fx.getProgram(), 4);
    }
    EXPECT_EQ(fx.programs[4].gain, 0.75f);
}

// The scale is linear in decibels, (x - 0.5) * 24, so 0.25 gives -6.
TEST_F(BinauralParams, GainSpansTwelveDecibelsEachWay) {
    struct Case {
        float x;
        const char* text;
        float get;
    } cases[] = {{0.0f, "-12.0", 0.0f},
                 {0.25f, "-6.0", 0.25f},
                 {0.5f, "0.0", 0.5f},
                 {0.75f, "6.0", 0.75f},
                 {1.0f, "12.0", 1.0f}};
    for (const auto& c : cases) {
        fx.setParameter(binaural::kGain, c.x);
        EXPECT_EQ(display(binaural::kGain), c.text) << c.x;
        EXPECT_NEAR(fx.getParameter(binaural::kGain), c.get, 1e-6) << c.x;
        // The program keeps the parameter value exactly as it was set, while the read-back above
        // is allowed some rounding.
        EXPECT_EQ(fx.programs[0].gain, c.x);
    }
}

TEST_F(BinauralParams, AngleStopsTheLfo) {
    fx.setParameter(binaural::kLfoSpeed, 0.9f);
    EXPECT_NE(fx.lfoSpeed, 0.0f);
    // The angle is (0.75 - 0.5) * 360 = 90 degrees. The LFO has to stop or it would move the
    // azimuth away again, and a stopped LFO reads back as 0.5.
    fx.setParameter(binaural::kAngle, 0.75f);
    EXPECT_EQ(fx.azimuth, 90.0f);
    EXPECT_EQ(fx.getParameter(binaural::kLfoSpeed), 0.5f);
    EXPECT_EQ(display(binaural::kAngle), "90.0");
}

// The divide is x * 10 truncated, plus 1. The float 0.7 lies just below 0.7: in single precision
// the product rounds to 7 and gives 8, while in double it would stay below 7 and give 7. The same
// happens at 0.9.
TEST_F(BinauralParams, DivideTruncatesInSinglePrecision) {
    struct Case {
        float x;
        int divide;
    } cases[] = {{0.0f, 1}, {0.2f, 3}, {0.7f, 8}, {0.9f, 10}, {1.0f, 11}};
    for (const auto& c : cases) {
        fx.setParameter(binaural::kLfoDivide, c.x);
        EXPECT_EQ(fx.lfoDivide, c.divide) << c.x;
        EXPECT_EQ(display(binaural::kLfoDivide), std::to_string(c.divide));
    }
    for (int d = 1; d <= 11; ++d) {  // what the host reads back sets the same divide
        fx.lfoDivide = d;
        fx.setParameter(binaural::kLfoDivide, fx.getParameter(binaural::kLfoDivide));
        EXPECT_EQ(fx.lfoDivide, d);
    }
}

TEST_F(BinauralParams, FilterNumberSwitchesAtOneHalf) {
    fx.setParameter(binaural::kFilterNumber, 0.4999f);
    EXPECT_EQ(fx.filterSet, 0);
    fx.setParameter(binaural::kFilterNumber, 0.5f);
    EXPECT_EQ(fx.filterSet, 1);
    // Only the chosen set is kept, so 0.5 reads back as 1.
    EXPECT_EQ(fx.getParameter(binaural::kFilterNumber), 1.0f);
}

TEST_F(BinauralParams, PointTimesKeepTheirEndsAndOrder) {
    // The first and last points are fixed at 0 and 1, so every LFO position lies between two
    // points.
    fx.setParameter(binaural::kPointTime1, 0.5f);
    EXPECT_EQ(fx.pointTime[0], 0.0f);
    fx.setParameter(binaural::kPointTime8, 0.3f);
    EXPECT_EQ(fx.pointTime[7], 1.0f);
    EXPECT_EQ(fx.programs[0].pointTime[7], 1.0f);
    // Point 3 at or below point 2 lands just after it; at or above point 4, just before that.
    fx.setParameter(binaural::kPointTime1 + 2, 0.1f);
    // Neighbours stay at least 0.001 apart here, so the segment between them keeps a length above
    // zero: 0.1 becomes about 0.1439, and 0.9 below becomes about 0.4276.
    EXPECT_FLOAT_EQ(fx.pointTime[2], 1.0f / 7.0f + 0.001f);
    fx.setParameter(binaural::kPointTime1 + 2, 0.9f);
    EXPECT_FLOAT_EQ(fx.pointTime[2], 3.0f / 7.0f - 0.001f);
    // The program must store the corrected time and not the requested 0.9, or recalling it would
    // bring back points out of order.
    EXPECT_EQ(fx.programs[0].pointTime[2], fx.pointTime[2]);
    EXPECT_EQ(fx.getParameter(binaural::kPointTime1 + 2), fx.pointTime[2]);
}

TEST_F(BinauralParams, EnvelopeValuesJoinAcrossTheTopOfTheCircle) {
    // 0.9 and 0.1 on neighbouring points: halfway is 1.0, the back of the head, not the front.
    fx.setParameter(binaural::kPointValue1, 0.9f);
    fx.setParameter(binaural::kPointValue1 + 1, 0.1f);
    // 1/14 is midway between the points at 0 and 1/7. The short way runs from 0.9 to 1.1, so the
    // middle is 1.0, or 180 degrees; plain averaging would give 0.5, or 0 degrees.
    fx.setParameter(binaural::kLfoPosition, 1.0f / 14.0f);
    EXPECT_NEAR(fx.azimuth, 180.0f, 1e-3);
}

TEST_F(BinauralParams, ReadBackValuesStayInRange) {
    // Past the top of the circle the envelope gives 1.05 turns: read back as -162 degrees, not 198.
    fx.setParameter(binaural::kPointValue1, 0.9f);
    fx.setParameter(binaural::kPointValue1 + 1, 0.1f);
    // Three quarters along the segment, 0.9 + 0.75 * 0.2 = 1.05 turns, which is 198 degrees before
    // wrapping. The angle parameter then reads 0.05 and not 1.05.
    fx.setParameter(binaural::kLfoPosition, 0.75f / 7.0f);
    EXPECT_NEAR(fx.azimuth, -162.0f, 1e-3);
    EXPECT_NEAR(fx.getParameter(binaural::kAngle), 0.05f, 1e-5);
    // The tempo lock runs the LFO at beats per second, beyond the speed control's own range.
    fx.setParameter(binaural::kLfoTempo, 1.0f);
    fx.hostTempo = 150;
    fx.updatePosition();
    EXPECT_EQ(fx.lfoSpeed, 2.5f);
    // Speed 2.5 would map to (2.5 + 1) / 2 = 1.75, so the read-back is held at 1 while lfoSpeed
    // itself keeps the true rate.
    EXPECT_EQ(fx.getParameter(binaural::kLfoSpeed), 1.0f);
}

// Setting a position stops the LFO, so loading a program must apply the speed after the position:
// 0.8 has to arrive as 0.6.
TEST_F(BinauralParams, ProgramSpeedSurvivesTheProgramsPosition) {
    BinauralProgram& p = fx.programs[3];
    p.lfoSpeed = 0.8f;
    p.lfoPosition = 0.3f;
    fx.setProgram(3);
    EXPECT_FLOAT_EQ(fx.lfoSpeed, 0.6f);
    EXPECT_NEAR(fx.azimuth, 0.3f * 360.0f - 180.0f, 1e-3);  // the default envelope is the identity
    // Program 5 has its LFO stopped, so its stored azimuth must win. Its default position of 0
    // would give -180 degrees on the default envelope instead of -90.
    fx.programs[5].azimuth = 0.25f;
    fx.setProgram(5);
    EXPECT_EQ(fx.lfoSpeed, 0.0f);
    EXPECT_EQ(fx.azimuth, -90.0f);
}

TEST_F(BinauralParams, MidiControllersSetTheirParameters) {
    struct Case {
        unsigned char status, controller, value;
        int parameter;
        float expected;
    } cases[] = {
        // clang-format off
        {0xB0, 10, 64, binaural::kAngle, 0.5f},      // 0 degrees
        {0xB0, 10, 0, binaural::kAngle, 0.0f},       // -180
        {0xB5, 7, 0, binaural::kGain, 0.0f},         // any channel; -12 dB
        {0xBF, 7, 127, binaural::kGain, 127.0f / 128.0f},
        {0xB0, 12, 0, binaural::kLfoSpeed, 0.0f},    // speed -1
        {0xB0, 13, 64, binaural::kLfoPosition, 0.5f},
        // clang-format on
    };
    // A controller value maps to value / 128, so 64 is exactly the centre while 127 reaches only
    // 0.992. The rows run on one effect in order, which the checks after the loop use.
    for (const auto& c : cases) {
        EXPECT_EQ(sendMidi({{c.status, c.controller, c.value}}), 1);
        EXPECT_NEAR(fx.getParameter(c.parameter), c.expected, 2e-6) << int(c.controller) << " " << int(c.value);
    }
    EXPECT_EQ(fx.lfoSpeed, 0.0f);  // the position stopped the LFO
    // (127/128 - 0.5) * 24 = 11.81 dB, so the top controller value falls just short of 12.
    EXPECT_EQ(display(binaural::kGain), "11.8");
}

TEST_F(BinauralParams, OtherMidiIsIgnored) {
    const float angle = fx.getParameter(binaural::kAngle);
    // Each message misses in one respect: a note-on and a pitch bend whose first data byte is 10,
    // and a control change with an unassigned controller.
    EXPECT_EQ(sendMidi({{0x90, 10, 100}, {0xB0, 11, 100}, {0xE0, 10, 100}}), 1);
    // The bytes would set the angle, but the event is not marked as MIDI, so it must be skipped by
    // its type.
    EXPECT_EQ(sendMidi({{0xB0, 10, 100}}, kVstSysExType), 1);
    EXPECT_EQ(fx.getParameter(binaural::kAngle), angle);
    EXPECT_EQ(sendMidi({{0xB0, 10, 0xFF}}), 1);  // data bytes are seven bits
    // Masked to seven bits, 0xFF is 127, which gives 177.19 degrees. Used whole, or as a negative
    // char, it would leave the range.
    EXPECT_NEAR(fx.azimuth, (127.0f / 128.0f - 0.5f) * 360.0f, 1e-4);
    EXPECT_EQ(fx.processEvents(nullptr), 1);
}

TEST_F(BinauralParams, AnswersTheHost) {
    struct Case {
        const char* text;
        VstInt32 answer;
    } cases[] = {{"receiveVstEvents", 1}, {"receiveVstMidiEvent", 1}, {"bypass", -1}, {"", -1}, {"sendVstEvents", -1}};
    for (const auto& c : cases) {
        std::string t = c.text;
        EXPECT_EQ(fx.canDo(t.data()), c.answer) << c.text;
    }
    char text[80];
    EXPECT_TRUE(fx.getEffectName(text));
    EXPECT_STREQ(text, "+binaural");
    EXPECT_TRUE(fx.getVendorString(text));
    EXPECT_STREQ(text, "Tamblor");
    EXPECT_TRUE(fx.getProductString(text));
    EXPECT_STREQ(text, "Tamblor Binaural Filter");
    EXPECT_EQ(fx.getVendorVersion(), 1);
    EXPECT_TRUE(fx.setBypass(true));
    EXPECT_TRUE(fx.bypass);
    // The result follows the new bypass state and is not a sign of success, so false is the right
    // answer to switching bypass off.
    EXPECT_FALSE(fx.setBypass(false));
    // Meters 0 to 2 are the input, left and right peaks; an index past them reads 0.
    EXPECT_EQ(fx.getMeterLevel(3), 0.0f);
}

struct HostRequest {
    VstInt32 opcode;
    VstIntPtr value;
};
// Kept global because the callback has no context of its own. The list outlives an effect, so a
// test must clear it before building one.
std::vector<HostRequest> gRequests;
VstIntPtr recordingHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr value, void*, float) {
    gRequests.push_back({opcode, value});
    return 0;
}

TEST(BinauralHost, AsksForIdleWhenBuiltAndForMidiOnResume) {
    gRequests.clear();
    binaural fx(recordingHost);
    auto asked = [](VstInt32 opcode, VstIntPtr value) {
        for (const auto& r : gRequests)
            if (r.opcode == opcode && r.value == value) return true;
        return false;
    };
    EXPECT_TRUE(asked(audioMasterNeedIdle, 0));
    // The search covers everything since the clear, so the absence of the MIDI request can be
    // checked only before resume makes it.
    EXPECT_FALSE(asked(audioMasterWantMidi, 1));
    fx.suspend();
    fx.resume();
    EXPECT_TRUE(asked(audioMasterWantMidi, 1));
}

TEST_F(BinauralParams, NamesLabelsAndDisplays) {
    struct Case {
        int index;
        const char* name;
        const char* label;
    } cases[] = {{2, "gain", " dB"},       {3, "angle", "\xC2\xB0"}, {4, "midi lfo tempo", ""},
                 {5, "lfo divide", ""},    {6, "filter number", ""}, {7, "lfo speed", " Hz"},
                 {8, "lfo position", ""},  {9, "point 1 value", ""}, {16, "point 8 value", ""},
                 {17, "point 1 time", ""}, {24, "point 8 time", ""}};
    for (const auto& c : cases) {
        // The label starts as "x" so that an empty label passes only if the effect really writes
        // the terminator.
        char name[64] = "", label[64] = "x";
        fx.getParameterName(c.index, name);
        fx.getParameterLabel(c.index, label);
        EXPECT_STREQ(name, c.name);
        EXPECT_STREQ(label, c.label);
    }
    EXPECT_EQ(display(binaural::kLfoTempo), "0.00");
    EXPECT_EQ(display(binaural::kPointValue1 + 1), "0.142857");
    EXPECT_EQ(display(binaural::kPointTime8), "1.000000");
    EXPECT_EQ(display(binaural::kFilterNumber), "0");

    // Each control's own format, in an order that leaves the LFO running on the default envelope.
    struct Shown {
        int index;
        float x;
        int reread;  // the control whose text is read after the set
        const char* text;
    } shown[] = {{binaural::kAngle, 0.625f, binaural::kAngle, "45.0"},
                 {binaural::kLfoPosition, 0.25f, binaural::kLfoPosition, "0.25"},
                 {binaural::kLfoPosition, 0.25f, binaural::kAngle, "-90.0"},
                 {binaural::kLfoSpeed, 0.8f, binaural::kLfoSpeed, "0.60"},
                 {binaural::kLfoTempo, 0.5f, binaural::kLfoTempo, "0.50"},
                 {binaural::kLfoDivide, 0.45f, binaural::kLfoDivide, "5"},
                 {binaural::kFilterNumber, 0.7f, binaural::kFilterNumber, "1"},
                 {binaural::kGain, 0.0f, binaural::kGain, "-12.0"},
                 {binaural::kPointTime1 + 3, 0.5f, binaural::kPointTime1 + 3, "0.500000"}};
    for (const auto& c : shown) {
        fx.setParameter(c.index, c.x);
        EXPECT_EQ(display(c.reread), c.text) << c.index << " then " << c.reread;
    }
}

TEST_F(BinauralParams, IndicesWithoutAControlLeaveTextsAlone) {
    // Controls begin at index 2 and end at 24, so 0, 1 and 25 are the nearest indices without one.
    for (VstInt32 index : {-5, -1, 0, 1, 25, 1000}) {
        char name[16] = "keep", shown[16] = "keep", label[16] = "keep";
        fx.getParameterName(index, name);
        fx.getParameterDisplay(index, shown);
        fx.getParameterLabel(index, label);
        EXPECT_STREQ(name, "keep") << index;
        EXPECT_STREQ(shown, "keep") << index;
        // Unlike the name and the display, the label is cleared even for an unknown index.
        EXPECT_STREQ(label, "") << index;
        EXPECT_EQ(fx.getParameter(index), 0.0f);
        fx.setParameter(index, 0.3f);
    }
    EXPECT_EQ(fx.getParameter(binaural::kGain), 0.5f);
}

TEST_F(BinauralParams, ValuesOutsideTheRangeAreHeldToIt) {
    const float nan = std::nanf("");
    for (float v : {-1.0f, -0.15f, 2.0f, nan, -INFINITY, INFINITY}) {
        // Each round sets every control to the same bad value on top of the last round's state, so
        // the point times are also pushed against their neighbours.
        for (int index = 2; index <= 24; ++index) fx.setParameter(index, v);
        EXPECT_GE(fx.lfoDivide, 1);
        EXPECT_LE(fx.lfoDivide, 11);
        // NaN fails every ordered comparison, so a clamp built from plain less-than tests can let
        // it through. These checks make sure it does not reach the gain or the angle.
        EXPECT_TRUE(std::isfinite(fx.gain));
        EXPECT_TRUE(std::isfinite(fx.azimuth));
        for (int k = 0; k < 8; ++k) {
            EXPECT_TRUE(fx.pointTime[k] >= 0.0f && fx.pointTime[k] <= 1.0f);
            EXPECT_TRUE(fx.pointValue[k] >= 0.0f && fx.pointValue[k] <= 1.0f);
        }
        for (int index = 2; index <= 24; ++index) {
            const float got = fx.getParameter(index);
            // The small margin allows for rounding where a parameter is computed back from the
            // value in use.
            EXPECT_TRUE(got >= -1e-6f && got <= 1.0f + 1e-6f) << index << " " << got;
        }
    }
}

}  // namespace
