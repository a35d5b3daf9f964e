// The spectral compander's view on a live unit: what it refuses, the learn and reset cycles from
// its buttons and from presets, curves drawn with the mouse reaching the unit and its saved state,
// palette, bound controls, and opening and closing.
#include <gtest/gtest.h>

#include <Carbon/Carbon.h>
#include <carbon/CarbonHost.h>

#include <TBBottomLabel.h>
#include <TBGrommetKnob.h>
#include <TBLogo.h>
#include <TBSimpleLabel.h>
#include <TBSpect.h>
#include <TBTargetButton.h>
#include <TBTextButton.h>
#include <TBVertMeter.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Halvik.h"
#include "HalvikEditor.h"
#include "auviewinprocess.h"
#include "SpectDisplayRecord.h"

namespace {

// Number of floats in one curve property: 1024 / 2 + 1, so both end bins of a 1024-point transform
// count. The view's group reports 512 bins, so use this constant, not that count, when copying a
// whole curve.
constexpr size_t kBins = 513;

// The unit, opened through its entry, with a steady signal for its input.
class Unit : public tamblor::test::auview::InProcessUnit<Halvik> {
public:
    // The object hands itself over as the callback's ref, which is how the static input function
    // reaches the clock and the noise state below.
    Unit() : InProcessUnit(tamblor::au::fourcc("Hlvk"), &Unit::input, this) {}

    // Keeps the channel count before starting the unit, because render sizes its output buffers
    // and its buffer list from it. The list there has room for two channels, so 1 and 2 are the
    // counts to use.
    ComponentResult start(UInt32 channels) {
        channels_ = channels;
        return InProcessUnit::start(channels);
    }
    // Selects a preset through the property, with a number and no name. No parameter is set by the
    // caller, so this is the way to start a learning pass without touching a button.
    ComponentResult preset(SInt32 number) {
        AUPreset p{number, nullptr};
        return AudioUnitSetProperty(au(), kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, &p, sizeof p);
    }
    // Reads one curve from the unit; the tests use 64106 for the left curve and 64107 for the
    // right. The buffer starts as NaN, which equals nothing, so a bin the unit did not fill can
    // never pass an equality check.
    std::vector<float> curve(AudioUnitPropertyID id) {
        std::vector<float> c(kBins, NAN);
        UInt32 size = UInt32(kBins * 4);
        AudioUnitGetProperty(au(), id, kAudioUnitScope_Global, 0, c.data(), &size);
        return c;
    }
    // Gives all bins one value. Writing 1.0 restores the level that changedBins counts as
    // unchanged, so a test can measure only what comes afterwards.
    void writeCurve(AudioUnitPropertyID id, float v) {
        std::vector<float> c(kBins, v);
        AudioUnitSetProperty(au(), id, kAudioUnitScope_Global, 0, c.data(), UInt32(kBins * 4));
    }
    // Returns a copy of the unit's display record as it stands now. Later rendering does not alter
    // the copy, so call this again for each check.
    SpectDisplayRecord record() {
        SpectDisplayRecord r{};
        UInt32 size = sizeof r;
        AudioUnitGetProperty(au(), 64000, kAudioUnitScope_Global, 0, &r, &size);
        return r;
    }

    // A tone over quiet noise, in blocks of 512 frames.
    void render(double seconds) {
        // Whole blocks are rendered, so the last one may run past the requested time: 0.3 s is
        // 13230 frames, which takes 26 blocks or 13312 frames.
        const size_t frames = size_t(seconds * 44100.0);
        std::vector<std::vector<float>> out(channels_, std::vector<float>(512));
        for (size_t pos = 0; pos < frames; pos += 512) {
            // AudioBufferList declares only one buffer at its end, so this local struct repeats
            // its layout with room for two and is cast for the call.
            struct {
                UInt32 count;
                AudioBuffer buffers[2];
            } list{};
            list.count = channels_;
            // One buffer per channel, not interleaved: 1 channel and 512 * 4 = 2048 bytes in each.
            for (UInt32 c = 0; c < channels_; ++c) list.buffers[c] = {1, 512 * 4, out[c].data()};
            AudioUnitRenderActionFlags flags = 0;
            AudioTimeStamp ts{};
            ts.mSampleTime = Float64(time_);
            ts.mFlags = kAudioTimeStampSampleTimeValid;
            // A failed assertion leaves render only; the calling test goes on to its own checks.
            ASSERT_EQ(AudioUnitRender(au(), &flags, &ts, 0, 512, reinterpret_cast<AudioBufferList*>(&list)), noErr);
            // The clock moves on after the block, since input reads it during the call as the
            // block's first frame. It is never reset, so the tone keeps its phase from one render
            // call to the next.
            time_ += 512;
        }
    }

private:
    // Supplies the unit's input: a 440 Hz sine at 0.3 plus noise at 0.01. Both depend only on the
    // frame clock and the fixed seed, so a run can be repeated exactly.
    static OSStatus input(void* ref, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                          AudioBufferList* io) {
        auto* self = static_cast<Unit*>(ref);
        for (UInt32 i = 0; i < frames; ++i) {
            // A linear congruential step that relies on unsigned wraparound at 32 bits. Read as
            // signed and divided by 2^31, the state gives noise from -1 up to just below 1, before
            // the 0.01 scaling.
            self->noise_ = self->noise_ * 1664525u + 1013904223u;
            const double t = double(self->time_ + i) / 44100.0;
            const float v = float(0.3 * std::sin(2 * M_PI * 440.0 * t) + 0.01 * int32_t(self->noise_) / 2147483648.0);
            // The noise advances once per frame and not per channel, so both channels of a stereo
            // unit get identical samples.
            for (UInt32 c = 0; c < io->mNumberBuffers; ++c) static_cast<float*>(io->mBuffers[c].mData)[i] = v;
        }
        return noErr;
    }

    UInt32 channels_ = 2;
    // Frames rendered so far, shared by render, which advances it, and input, which computes the
    // tone from it.
    uint64_t time_ = 0;
    uint32_t noise_ = 12345;
};

using tamblor::test::auview::pump;

class HalvikEditorView : public tamblor::test::auview::ViewTest<Unit, HalvikEditor> {
protected:
    // A press and release on one point, 5 by 5 from the control's corner. That lies inside even
    // the smallest buttons, which are 15 and 18 high.
    void click(TBControl* c) { stroke(c, 5, 5, 5, 5); }
    // The value held by the control itself, not the unit's parameter. The button tests check both,
    // since the switch and the parameter must return to 0 together.
    static SInt32 raw(TBControl* c) { return GetControl32BitValue(c->controlRef); }
    // The knob or the switch of a parameter; null when the parameter has no control of that kind.
    TBGrommetKnob* knob(halvik::Param p) { return dynamic_cast<TBGrommetKnob*>(view->controlFor(p)); }
    TBTextButton* button(halvik::Param p) { return dynamic_cast<TBTextButton*>(view->controlFor(p)); }
    // Counts bins that differ from exactly 1.0, the level of an untouched or reset curve. The
    // comparison has no tolerance, so the slightest edit counts, and so does NaN.
    static int changedBins(const std::vector<float>& c) {
        int n = 0;
        for (float v : c) n += v != 1.0f;
        return n;
    }
};

TEST_F(HalvikEditorView, NoViewForAUnitWithoutChannels) {
    // Not initialised: the unit reports no channels.
    EXPECT_EQ(open(), kAudioUnitErr_FailedInitialization);
    // A refused open must leave nothing half built: no display, no buttons and no listener that
    // would need disposing.
    EXPECT_EQ(view->spectView, nullptr);
    EXPECT_EQ(button(halvik::kLearnPeak), nullptr);
    EXPECT_EQ(view->eventListener, nullptr);
}

TEST_F(HalvikEditorView, ControlsBoundAsLaidOut) {
    ASSERT_EQ(unit.start(2), noErr);
    ASSERT_EQ(open(), noErr);
    struct Case {
        long id;
        int left, top, width, height;
    };
    // Parameter id, left, top, width, height. Ids do not follow the order on screen: ratio is id 3
    // but sits second in the knob row, at 75, ahead of attack, id 1, at 145.
    const Case cases[] = {
        // clang-format off
        {0, 5, 275, 60, 60},    {1, 145, 275, 60, 60}, {2, 215, 275, 60, 60}, {3, 75, 275, 60, 60},
        {4, 5, 250, 73, 18},    {5, 83, 250, 91, 18},  {6, 179, 250, 49, 18}, {7, 368, 250, 53, 18},
        {8, 355, 275, 60, 60},  {9, 233, 250, 52, 18}, {10, 285, 275, 60, 60}, {11, 290, 250, 73, 18},
        // clang-format on
    };
    for (const Case& c : cases) {
        TBControl* control = view->controlFor(c.id);
        ASSERT_NE(control, nullptr) << c.id;
        EXPECT_TRUE(control->bound) << c.id;
        EXPECT_EQ(control->parameter.mParameterID, AudioUnitParameterID(c.id));
        EXPECT_EQ(control->bounds.left, c.left) << c.id;
        EXPECT_EQ(control->bounds.top, c.top) << c.id;
        EXPECT_EQ(control->bounds.right - control->bounds.left, c.width) << c.id;
        EXPECT_EQ(control->bounds.bottom - control->bounds.top, c.height) << c.id;
    }
    EXPECT_EQ(view->controlFor(12), nullptr);
    Rect pane;
    GetControlBounds(view->GetCarbonPane(), &pane);
    EXPECT_EQ(pane.right - pane.left, 440);
    EXPECT_EQ(pane.bottom - pane.top, 370);

    // A host's change reaches the knob; a parameter without a control changes nothing.
    unit.set(0, -30.0f);
    // The change reaches the view through the run loop, so the knob is read only after pumping.
    pump();
    // getValue is the knob's position from 0 to 1, not the parameter's value: -30 dB sits three
    // quarters of the way up.
    EXPECT_NEAR(knob(halvik::kThreshold)->getValue(), 0.75f, 1e-3f);
    // Calls the handler directly with the first id that has no control. A value of 500 would
    // visibly move the threshold knob if it were applied to the wrong control.
    view->HandleParameterChange(AudioUnitParameter{unit.au(), 12, kAudioUnitScope_Global, 0}, 0, 500.0f);
    EXPECT_NEAR(knob(halvik::kThreshold)->getValue(), 0.75f, 1e-3f);

    // Times in seconds read as such.
    Draw1Control(knob(halvik::kAttack)->controlRef);
    // The attack starts at 0.5 s and is shown in milliseconds; 1 s, set below, is shown in seconds
    // with two decimals. Unlike nameStr, valueText is read as a zero-terminated string.
    EXPECT_STREQ(reinterpret_cast<const char*>(knob(halvik::kAttack)->valueText), "500.0 ms");
    unit.set(1, 1.0f);
    pump();
    Draw1Control(knob(halvik::kAttack)->controlRef);
    EXPECT_STREQ(reinterpret_cast<const char*>(knob(halvik::kAttack)->valueText), "1.00 s");
}

// Values a host sets between two knob steps stay exactly as set while the view shows them, and a
// knob the user turns writes inside its gesture.
TEST_F(HalvikEditorView, HostValuesStayExactAndTurnsAreWritten) {
    ASSERT_EQ(unit.start(2), noErr);
    ASSERT_EQ(open(), noErr);
    // Lets the notifications from opening run out first, so that what follows is caused by the
    // values set here.
    pump();
    const struct {
        AudioUnitParameterID id;
        float value;
    } cases[] = {{0, -82.356f}, {1, 0.0123457f}, {2, 0.777777f}, {3, 3.14159f}, {8, -13.3333f}, {10, 1.23457f}};
    for (const auto& c : cases) unit.set(c.id, c.value);
    // The first pump brings the new values to the view. The second gives any value the view might
    // write back time to arrive before the comparison.
    pump();
    pump();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Exact on purpose: a knob that wrote its own rounded position back would shift the
        // parameter slightly, and a tolerance would hide that.
        EXPECT_EQ(unit.get(c.id), c.value);
        AudioUnitParameter p{unit.au(), c.id, kAudioUnitScope_Global, 0};
        // The knob may round to its own steps, so its position gets a tolerance of 1/16384 of the
        // full travel, about 0.00006.
        EXPECT_NEAR(view->controlFor(long(c.id))->getValue(), AUParameterValueToLinear(c.value, &p), 1.0 / 16384);
    }
    // The threshold knob, turned upward by the user: a new value, heard inside the gesture.
    std::vector<AudioUnitEventType> heard;
    // A second listener, separate from the view's own, records the order of events. It sits on the
    // current run loop, so pump delivers to it, and the callback captures nothing because it must
    // convert to a plain function pointer; the vector travels as its ref.
    AUEventListenerRef listener = nullptr;
    ASSERT_EQ(AUEventListenerCreate(
                  [](void* ref, void*, const AudioUnitEvent* e, UInt64, AudioUnitParameterValue) {
                      static_cast<std::vector<AudioUnitEventType>*>(ref)->push_back(e->mEventType);
                  },
                  &heard, CFRunLoopGetCurrent(), kCFRunLoopDefaultMode, 0.01f, 0.01f, &listener),
              noErr);
    for (AudioUnitEventType t : {kAudioUnitEvent_ParameterValueChange, kAudioUnitEvent_BeginParameterChangeGesture,
                                 kAudioUnitEvent_EndParameterChangeGesture}) {
        AudioUnitEvent e{};
        e.mEventType = t;
        e.mArgument.mParameter = {unit.au(), 0, kAudioUnitScope_Global, 0};
        AUEventListenerAddEventType(listener, nullptr, &e);
    }
    // Starts at the middle of the 60-pixel knob and drags 20 pixels up, which raises the value.
    stroke(knob(halvik::kThreshold), 30, 30, 30, 10);
    pump();
    // Disposed before the checks and before the vector it writes to goes out of scope.
    AUListenerDispose(listener);
    EXPECT_GT(unit.get(0), -82.356f);
    // At least a begin, one value change and an end. The drag may produce several changes, so only
    // the first and last events are fixed, which places the changes between them.
    ASSERT_GE(heard.size(), 3u);
    EXPECT_EQ(heard.front(), kAudioUnitEvent_BeginParameterChangeGesture);
    EXPECT_EQ(heard.back(), kAudioUnitEvent_EndParameterChangeGesture);
}

// Every control's place, texts and modes, and what the display record holds before the first update.
TEST_F(HalvikEditorView, TextsPlacesAndModesOfEveryControl) {
    ASSERT_EQ(unit.start(2), noErr);
    {
        // This view is built but never opened, so its group still holds what the constructor put
        // there. The block destroys it before the fixture's view opens.
        HalvikEditor fresh(&viewRecord);
        const SpectGroup& g = fresh.group;
        EXPECT_EQ(g.spectrumCount, 2);
        EXPECT_EQ(g.spectrumTopDb, 0.0f);
        EXPECT_EQ(g.spectrumBottomDb, -96.0f);
        EXPECT_EQ(g.curveTopDb, 0.0f);
        EXPECT_EQ(g.curveBottomDb, -96.0f);
        EXPECT_EQ(g.curveKind, 0);
        EXPECT_EQ(g.edited, 0);
        EXPECT_EQ(g.factorL, 1.0f);
        EXPECT_EQ(g.factorR, 1.0f);
        EXPECT_FALSE(g.valid);
        for (const float* p : {g.inputSpectrumL, g.inputSpectrumR, g.outputSpectrumL, g.outputSpectrumR, g.curveL,
                               g.curveR, g.referenceCurveL, g.referenceCurveR, g.binWeights})
            EXPECT_EQ(p, nullptr);
    }
    ASSERT_EQ(open(), noErr);
    // Names and labels are Pascal strings: the first byte is the length and the text follows
    // without a terminator, so "log" is stored as 3, l, o, g.
    auto text = [](const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p) + 1, p[0]); };
    struct Case {
        const char* what;
        TBQDControl* control;
        int left, top, width, height;
        const char* name;   // nullptr: not checked
        const char* label;  // the unit, or a button's on-text; nullptr: not checked
    };
    std::vector<Case> cases = {
        {"learn peak", button(halvik::kLearnPeak), 5, 250, 73, 18, "learnpeak", nullptr},
        {"learn average", button(halvik::kLearnAvg), 83, 250, 91, 18, "learnaverage", nullptr},
        {"reset", button(halvik::kReset), 179, 250, 49, 18, "reset", nullptr},
        {"log", button(halvik::kLogScale), 233, 250, 52, 18, "linear", "log"},
        {"invert", button(halvik::kInvert), 368, 250, 53, 18, "invert", nullptr},
        {"link", button(halvik::kStereoLink), 290, 250, 73, 18, "stereolink", nullptr},
        {"colour", view->colourButton, 420, 335, 15, 15, "", nullptr},
        {"logo", view->logo, 5, 5, 430, 25, "+ h a l v o r n", nullptr},
        {"bottom", view->bottomLabel, 0, 360, 440, 10, nullptr, nullptr},
        {"threshold", knob(halvik::kThreshold), 5, 275, 60, 60, nullptr, " dB"},
        {"ratio", knob(halvik::kRatio), 75, 275, 60, 60, nullptr, " "},
        {"attack", knob(halvik::kAttack), 145, 275, 60, 60, nullptr, " s"},
        {"release", knob(halvik::kRelease), 215, 275, 60, 60, nullptr, " s"},
        {"tilt", knob(halvik::kTilt), 285, 275, 60, 60, nullptr, " dB"},
        {"gain", knob(halvik::kGain), 355, 275, 60, 60, nullptr, " dB"},
        {"meter", view->meter, 420, 40, 15, 205, nullptr, nullptr},
        {"spectra", view->spectView, 5, 35, 410, 210, nullptr, nullptr},
    };
    const char* const captions[6] = {"threshold", "ratio", "attack", "release", "tilt", "gain"};
    // Each caption shares its knob's left edge and starts where the knob ends: for tilt, i is 4,
    // so left is 5 + 280 = 285, and top is 275 + 60 = 335.
    for (int i = 0; i < 6; ++i)
        cases.push_back({captions[i], view->captions[i], 5 + 70 * i, 335, 60, 15, captions[i], nullptr});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.control, nullptr);
        EXPECT_EQ(c.control->bounds.left, c.left);
        EXPECT_EQ(c.control->bounds.top, c.top);
        EXPECT_EQ(c.control->bounds.right - c.control->bounds.left, c.width);
        EXPECT_EQ(c.control->bounds.bottom - c.control->bounds.top, c.height);
        if (c.name) {
            EXPECT_EQ(text(c.control->nameStr), c.name);
        }
        // Null entries must be skipped before comparing, because a std::string cannot be compared
        // with a null pointer.
        if (!c.label) continue;
        if (auto* b = dynamic_cast<TBTextButton*>(c.control))
            EXPECT_EQ(text(b->onStr), c.label);
        else
            EXPECT_EQ(text(c.control->labelStr), c.label);
    }
    // The colour button changes the view alone, so it has no parameter behind it.
    EXPECT_FALSE(view->colourButton->bound);
    EXPECT_EQ(knob(halvik::kRatio)->ratioMode, 1);
    for (TBGrommetKnob* k : {knob(halvik::kThreshold), knob(halvik::kAttack), knob(halvik::kRelease),
                             knob(halvik::kTilt), knob(halvik::kGain)})
        EXPECT_EQ(k->ratioMode, 0);
    // The display works on the view's own group, not a copy, so a stroke in the display and the
    // view's update see the same curves and the same edited flag.
    EXPECT_EQ(view->spectView->group, &view->group);
    EXPECT_EQ(view->spectView->curveMode, 1);
}

TEST_F(HalvikEditorView, SpectraAndCurvesFromTheUnit) {
    ASSERT_EQ(unit.start(2), noErr);
    ASSERT_EQ(open(), noErr);
    unit.render(0.3);
    pump();
    const SpectGroup& g = view->group;
    EXPECT_TRUE(g.valid);
    EXPECT_EQ(g.bins, 512);
    EXPECT_EQ(g.channels, 2);
    EXPECT_EQ(g.sampleRate, 44100.0f);
    EXPECT_FLOAT_EQ(g.curveScale, 1e-6f);  // -60 dB as a power
    ASSERT_NE(g.inputSpectrumR, nullptr);
    // The tone's bin (440 Hz of 1024 points at 44.1 kHz: about bin 10) stands out.
    auto power = [&](int k) {
        // The two parts of bin k are stored at k and 1024 - k, so bin 10 is read from 10 and 1014
        // and their squares are summed. This holds for bins 1 to 511: bin 0 would read index 1024,
        // and bin 512 would count one value twice.
        return g.inputSpectrumL[k] * g.inputSpectrumL[k] + g.inputSpectrumL[1024 - k] * g.inputSpectrumL[1024 - k];
    };
    EXPECT_GT(power(10), 100.0f * power(200));
    EXPECT_GT(view->meter->getValue(), 0.0f);
    // Nothing has been drawn or learned, so the right curve still has its neutral factor of 1.
    EXPECT_EQ(g.curveR[7], 1.0f);
}

TEST_F(HalvikEditorView, MonoUnitHasOnlyTheLeftBuffers) {
    ASSERT_EQ(unit.start(1), noErr);
    ASSERT_EQ(open(), noErr);
    unit.render(0.2);
    pump();
    EXPECT_EQ(view->group.channels, 1);
    EXPECT_NE(view->group.inputSpectrumL, nullptr);
    EXPECT_EQ(view->group.inputSpectrumR, nullptr);
    EXPECT_EQ(view->group.outputSpectrumR, nullptr);
    EXPECT_EQ(view->group.curveR, nullptr);
    // A stroke anywhere is the one curve.
    stroke(view->spectView, 100, 150, 300, 150);
    // The stroke ran at y 150, in the lower half of a display 210 high, which belongs to the right
    // channel on a stereo unit. Here it edits the only curve. The flag stays 1 until an update has
    // passed the curve to the unit.
    EXPECT_EQ(view->group.edited, 1);
    unit.render(0.1);
    pump();
    EXPECT_EQ(view->group.edited, 0);
    EXPECT_GT(changedBins(unit.curve(64106)), 20);
}

// A stroke in one panel reaches the unit's curve of that panel; with stereo link both panels show
// the one curve, and the stroke stays whichever panel drew it.
TEST_F(HalvikEditorView, DrawnCurveReachesTheUnitAndItsState) {
    struct Case {
        bool linked;
        bool upper;
    };
    for (const Case c : {Case{false, true}, Case{false, false}, Case{true, true}, Case{true, false}}) {
        SCOPED_TRACE(std::string(c.linked ? "linked" : "unlinked") + (c.upper ? " upper" : " lower"));
        // A fresh unit for each case, so its curves start neutral and a change in the wrong
        // channel cannot be left over from the case before.
        Unit u;
        ASSERT_EQ(u.start(2), noErr);
        u.set(11, c.linked ? 1.0f : 0.0f);
        view.reset();
        // Opened by hand because the view must watch u and not the fixture's own unit. The
        // previous view is destroyed first.
        view = std::make_unique<HalvikEditor>(&viewRecord);
        ControlRef pane = nullptr;
        ASSERT_EQ(view->CreateCarbonView(u.au(), window, nullptr, {0, 0}, {440, 370}, pane), noErr);
        u.render(0.2);
        pump();
        // Rows 40 and 160 fall on either side of the middle of the 210-pixel display: the upper
        // panel is the left curve, the lower one the right.
        const int y = c.upper ? 40 : 160;
        stroke(view->spectView, 120, y, 320, y);
        ASSERT_EQ(view->group.edited, 1);
        // Copied before the next update, since the group's buffers are refreshed from the unit. In
        // the linked lower case the copy comes from curveR, yet it must then match both 64106 and
        // 64107.
        const std::vector<float> drawn(c.upper ? view->group.curveL : view->group.curveR,
                                       (c.upper ? view->group.curveL : view->group.curveR) + kBins);
        // Makes sure the stroke really changed something; two flat curves would otherwise compare
        // equal further down.
        ASSERT_GT(changedBins(drawn), 20);
        u.render(0.2);
        pump();
        // Another round after the stroke was handed over, so that a later update putting an older
        // curve back would show in the comparison.
        pump();
        const std::vector<float> left = u.curve(64106), right = u.curve(64107);
        const std::vector<float>& edited = c.linked || c.upper ? left : right;
        EXPECT_EQ(edited, drawn);
        if (c.linked)
            EXPECT_EQ(left, right);
        else
            EXPECT_EQ(changedBins(c.upper ? right : left), 0);

        // Kept in the saved state and brought back by it.
        CFPropertyListRef state = nullptr;
        UInt32 size = sizeof state;
        ASSERT_EQ(AudioUnitGetProperty(u.au(), kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state, &size),
                  noErr);
        // A second unit that no view has touched: its curve can match the drawn one only through
        // the restored state.
        Unit other;
        ASSERT_EQ(other.start(2), noErr);
        other.set(11, c.linked ? 1.0f : 0.0f);
        ASSERT_EQ(AudioUnitSetProperty(other.au(), kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state,
                                       sizeof state),
                  noErr);
        // The property read hands over a reference that the caller must release, which is done
        // only after the second unit has taken the state.
        CFRelease(state);
        EXPECT_EQ(other.curve(c.linked || c.upper ? 64106 : 64107), drawn);
        // The view refers to u, which is destroyed at the end of this iteration, so the view has
        // to go first.
        view.reset();
    }
}

TEST_F(HalvikEditorView, LearnButtonCompletesItsPass) {
    ASSERT_EQ(unit.start(2), noErr);
    ASSERT_EQ(open(), noErr);
    for (halvik::Param id : {halvik::kLearnPeak, halvik::kLearnAvg}) {
        TBTextButton* learn = button(id);
        ASSERT_NE(learn, nullptr);
        SCOPED_TRACE(id);
        // Clears what the previous button's pass learned, so the count at the end measures this
        // pass alone.
        unit.writeCurve(64106, 1.0f);
        click(learn);
        EXPECT_EQ(raw(learn), 1);
        EXPECT_EQ(unit.get(id), 1.0f);
        // Stopped: nothing renders, the pass never ends and the switch stays on.
        pump();
        // A direct update on top of the pumped ones: updating by itself must not end the pass,
        // because only rendered audio moves it forward.
        view->updateDisplays();
        EXPECT_EQ(unit.record().learning, 1);
        EXPECT_EQ(raw(learn), 1);
        // Playing: after the pass the view ends it and the unit learns its curves.
        unit.render(0.5);
        pump();
        EXPECT_EQ(raw(learn), 0);
        EXPECT_EQ(unit.get(id), 0.0f);
        // Learning must reshape the curve broadly: more than 100 of its 513 bins, not just those
        // around the tone.
        EXPECT_GT(changedBins(unit.curve(64106)), 100);
    }
}

TEST_F(HalvikEditorView, PresetThatLearnsCompletesItsPass) {
    ASSERT_EQ(unit.start(2), noErr);
    // Before the view opens: the pass ends while no view watches; the view's first update, which
    // runs before its buttons exist, ends it.
    ASSERT_EQ(unit.preset(0), noErr);
    EXPECT_EQ(unit.get(4), 1.0f);
    unit.render(0.5);
    // The unit finishes the pass by itself once enough audio has run. Clearing parameter 4 is left
    // to the view.
    EXPECT_EQ(unit.record().learning, 0);
    ASSERT_EQ(open(), noErr);
    // Checked without pumping, which shows that the first update already happens while the view is
    // opening.
    EXPECT_EQ(unit.get(4), 0.0f);
    EXPECT_GT(changedBins(unit.curve(64106)), 100);

    // With the view open: no parameter notification comes from a preset, yet the pass completes.
    unit.writeCurve(64106, 1.0f);
    ASSERT_EQ(unit.preset(2), noErr);
    EXPECT_EQ(unit.get(4), 1.0f);
    pump();
    EXPECT_EQ(unit.get(4), 1.0f);  // still learning
    unit.render(0.5);
    pump();
    EXPECT_EQ(unit.get(4), 0.0f);
    EXPECT_EQ(raw(button(halvik::kLearnPeak)), 0);
    EXPECT_GT(changedBins(unit.curve(64106)), 100);
}

TEST_F(HalvikEditorView, ResetButtonResetsAndReleases) {
    ASSERT_EQ(unit.start(2), noErr);
    ASSERT_EQ(open(), noErr);
    unit.writeCurve(64106, 0.5f);
    unit.writeCurve(64107, 0.25f);
    click(button(halvik::kReset));
    // The unit resets at once; the view returns the switch and the parameter at its next update,
    // even without audio.
    EXPECT_EQ(changedBins(unit.curve(64106)), 0);
    EXPECT_EQ(changedBins(unit.curve(64107)), 0);
    EXPECT_EQ(unit.get(6), 1.0f);
    pump();
    EXPECT_EQ(unit.get(6), 0.0f);
    EXPECT_EQ(raw(button(halvik::kReset)), 0);
}

TEST_F(HalvikEditorView, ColourButtonPalettes) {
    ASSERT_EQ(unit.start(2), noErr);
    ASSERT_EQ(open(), noErr);
    // RGBColor is a plain struct without an equality operator, so the channels are compared one by
    // one.
    auto same = [](RGBColor a, RGBColor b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; };
    // The default palette: back, fore, hilite.
    const RGBColor back{0x2B00, 0xA500, 0x6800}, fore{0x5400, 0x9100, 0x1200}, hilite{0x0000, 0x6300, 0x9400};
    EXPECT_TRUE(same(view->getBackColor(), back));
    EXPECT_TRUE(same(view->getForeColor(), fore));
    EXPECT_TRUE(same(view->getHiliteColor(), hilite));
    TBControl* colour = view->colourButton;
    // The value 1 draws a new random palette each time, even when it repeats; 0 brings the default
    // back.
    view->handleControlValueChange(colour, 1);
    const RGBColor first = view->getBackColor();
    EXPECT_FALSE(same(first, back));
    // Channels are drawn modulo 65535, so 65534 is the highest possible value.
    for (const RGBColor& c : view->palette) EXPECT_TRUE(c.red < 65535 && c.green < 65535 && c.blue < 65535);
    view->handleControlValueChange(colour, 1);
    EXPECT_FALSE(same(view->getBackColor(), first));
    view->handleControlValueChange(colour, 0);
    EXPECT_TRUE(same(view->getBackColor(), back));
    EXPECT_TRUE(same(view->getForeColor(), fore));
    EXPECT_TRUE(same(view->getHiliteColor(), hilite));

    // A random palette draws all four colours in turn, the one no control uses third: hilite takes the
    // last three draws.
    std::srand(31);
    // Four colours of three channels each. Seeding again with the same number replays the
    // sequence, so the view must draw exactly these values in this order; one extra call to rand
    // in between would shift them all.
    UInt16 draws[12];
    for (UInt16& d : draws) d = UInt16(std::rand() % 65535);
    std::srand(31);
    view->handleControlValueChange(colour, 1);
    EXPECT_TRUE(same(view->getBackColor(), RGBColor{draws[0], draws[1], draws[2]}));
    EXPECT_TRUE(same(view->getForeColor(), RGBColor{draws[3], draws[4], draws[5]}));
    EXPECT_TRUE(same(view->getHiliteColor(), RGBColor{draws[9], draws[10], draws[11]}));
}

TEST_F(HalvikEditorView, NestedUpdateReturnsAtOnce) {
    ASSERT_EQ(unit.start(2), noErr);
    ASSERT_EQ(open(), noErr);
    // The flag serves as a marker: an update that does its work clears it, while one that returns
    // early because busy is set leaves it at 1.
    view->group.edited = 1;
    view->busy = true;
    view->updateDisplays();
    EXPECT_EQ(view->group.edited, 1);
    view->busy = false;
    view->updateDisplays();
    EXPECT_EQ(view->group.edited, 0);
}

TEST_F(HalvikEditorView, OpensAndClosesTwice) {
    ASSERT_EQ(unit.start(2), noErr);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(open(), noErr);
        // Remembered to show that rendering, drawing and updating keep using this same listener.
        AUEventListenerRef listener = view->eventListener;
        ASSERT_NE(listener, nullptr);
        unit.render(0.2);
        pump();
        stroke(view->spectView, 100, 40, 200, 60);
        pump();
        EXPECT_EQ(view->eventListener, listener);  // made once
        // Destroying the view must also end its listening. The render and pump that follow would
        // otherwise deliver events to an object that no longer exists.
        view.reset();
        unit.render(0.1);  // announcements with no view left
        pump();
    }
}

}  // namespace
