// The phase-scope unit through its component boundary, and its view on a live unit: codes,
// properties, announcements, re-initialising, the view's controls, refreshes and bindings.
#include <gtest/gtest.h>

#include <Carbon/Carbon.h>
#include <carbon/CarbonHost.h>

#include <TBButtonOne.h>
#include <TBButtonTwo.h>
#include <TBOrvane.h>
#include <TBPaneDraw.h>
#include <TBSliderTwo.h>
#include <TBVUBitMeter.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "auviewinprocess.h"
#include "orvane.h"
#include "orvaneView.h"

using namespace orvaneids;

namespace {

// The unit, opened through its entry; its input is whatever `signal` says for each frame.
class Unit : public tamblor::test::auview::InProcessUnit<orvane> {
public:
    // The slice limit is raised as soon as the unit is open, ahead of any start(), because an
    // initialised unit does not take a new limit. 8192 leaves room for the largest slices rendered
    // here, 4097 and 4200 frames.
    Unit() : InProcessUnit(tamblor::au::fourcc("Orvn"), &Unit::input, this) {
        UInt32 maxFrames = 8192;
        AudioUnitSetProperty(au(), kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &maxFrames,
                             sizeof maxFrames);
    }

    // Hands back the result code instead of checking it, so tests can expect a refusal. An array
    // passed as `out` deduces T as float, which makes the default size 4 bytes; callers reading
    // arrays must give `bytes` themselves.
    template <class T>
    ComponentResult read(AudioUnitPropertyID id, T* out, UInt32 bytes = sizeof(T)) {
        UInt32 size = bytes;
        return AudioUnitGetProperty(au(), id, kAudioUnitScope_Global, 0, out, &size);
    }
    // For reads that must succeed. The -7 fill is a value the measured data does not take, so
    // elements left unwritten fail the caller's comparison instead of passing as zeros.
    std::vector<float> floats(AudioUnitPropertyID id, size_t n) {
        std::vector<float> v(n, -7.f);
        EXPECT_EQ(read(id, v.data(), UInt32(n * 4)), noErr) << id;
        return v;
    }

    // `blocks` slices of `frames`; returns the output of the last one, left then right.
    std::vector<float> render(UInt32 frames, int blocks = 1) {
        // One allocation holds both channels: left at 0 to frames - 1, right from `frames` on.
        // Each slice writes over the one before, which is why only the last is returned.
        std::vector<float> out(2 * frames);
        for (int b = 0; b < blocks; ++b) {
            // AudioBufferList declares room for a single buffer, so this struct repeats its layout
            // with two and is cast at the call.
            struct {
                UInt32 count;
                AudioBuffer buffers[2];
            } list{2, {{1, frames * 4, out.data()}, {1, frames * 4, out.data() + frames}}};
            AudioUnitRenderActionFlags flags = 0;
            AudioTimeStamp ts{};
            ts.mSampleTime = Float64(time_);
            ts.mFlags = kAudioTimeStampSampleTimeValid;
            EXPECT_EQ(AudioUnitRender(au(), &flags, &ts, 0, frames, reinterpret_cast<AudioBufferList*>(&list)), noErr);
            // Advanced only after the slice is rendered: the input callback reads time_ during
            // AudioUnitRender and must see the slice's first frame. The count runs on across
            // calls, so three slices of 512 cover frames 0 to 1535.
            time_ += frames;
        }
        return out;
    }

    // Left and right of frame t.
    float (*signal)(uint64_t t, int channel) = [](uint64_t t, int channel) {
        // The channels differ in amplitude, so swapped channels show up. A period is about 126
        // frames, so a slice of 512 holds some four periods and reaches close to the full 0.5 on
        // the left.
        return float((channel ? 0.25 : 0.5) * std::sin(0.05 * double(t)));
    };
    uint64_t time_ = 0;

private:
    // Called back from within AudioUnitRender. `ref` is the `this` given to the base class in the
    // constructor, and the frames are numbered by time_, not by the time stamp that is passed in.
    static OSStatus input(void* ref, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                          AudioBufferList* io) {
        auto* self = static_cast<Unit*>(ref);
        for (UInt32 c = 0; c < io->mNumberBuffers; ++c)
            for (UInt32 i = 0; i < frames; ++i)
                static_cast<float*>(io->mBuffers[c].mData)[i] = self->signal(self->time_ + i, int(c));
        return noErr;
    }
};

// Records property ids in the order they are heard. The object's address is the listener's `ref`,
// so it must stay in place while notifications can arrive.
struct Announcements {
    static void listener(void* ref, AudioUnit, AudioUnitPropertyID id, AudioUnitScope, AudioUnitElement) {
        static_cast<Announcements*>(ref)->ids.push_back(id);
    }
    std::vector<AudioUnitPropertyID> ids;
};

}  // namespace

// The order of the steps matters: the checks on an uninitialised unit come first, then the refused
// configurations, then a valid start, and last a slice the running unit must refuse.
TEST(OrvaneUnit, IdentityParameterAndCodes) {
    Unit unit;
    ASSERT_TRUE(unit.opened());
    orvane* o = unit.object();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->Version(), 0x60002);
    EXPECT_FALSE(o->SupportsTail());
    ComponentDescription view{};
    ASSERT_EQ(o->GetNumCustomUIComponents(), 1);
    o->GetUIComponentDescs(&view);
    EXPECT_EQ(view.componentType, tamblor::au::fourcc("auvw"));
    EXPECT_EQ(view.componentSubType, tamblor::au::fourcc("orvz"));
    EXPECT_EQ(view.componentManufacturer, tamblor::au::fourcc("TMBR"));

    AudioUnitParameterInfo info{};
    UInt32 size = sizeof info;
    ASSERT_EQ(
        AudioUnitGetProperty(unit.au(), kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, 0, &info, &size),
        noErr);
    EXPECT_STREQ(info.name, "samples");
    EXPECT_EQ(info.unit, kAudioUnitParameterUnit_Generic);
    EXPECT_EQ(info.minValue, 10.f);
    EXPECT_EQ(info.maxValue, 512.f);
    EXPECT_EQ(info.defaultValue, 200.f);
    EXPECT_TRUE(info.flags & kAudioUnitParameterFlag_IsReadable);
    EXPECT_TRUE(info.flags & kAudioUnitParameterFlag_IsWritable);
    EXPECT_EQ(unit.get(0), 200.f);

    // 903 is the id the view gives its mode switch, and the unit must not know it as a parameter.
    // The last row asks for the real id 0 in the wrong scope.
    struct {
        AudioUnitScope scope;
        AudioUnitParameterID id;
        ComponentResult expected;
    } infos[] = {{kAudioUnitScope_Global, 1, kAudioUnitErr_InvalidParameter},
                 {kAudioUnitScope_Global, 903, kAudioUnitErr_InvalidParameter},
                 {kAudioUnitScope_Input, 0, kAudioUnitErr_InvalidParameter}};
    for (auto& k : infos) EXPECT_EQ(o->GetParameterInfo(k.scope, k.id, info), k.expected) << k.id;
    CFArrayRef strings = nullptr;
    EXPECT_EQ(o->GetParameterValueStrings(kAudioUnitScope_Global, 0, &strings), kAudioUnitErr_InvalidProperty);
    EXPECT_EQ(AudioUnitSetParameter(unit.au(), 903, kAudioUnitScope_Global, 0, 1.f, 0), kAudioUnitErr_InvalidParameter);

    // Before Initialize: no channels, and no display data to read.
    UInt32 channels = 99;
    // The 99 set beforehand proves that the 0 was written by the unit. The channel count can be
    // read in this state although the histories cannot.
    EXPECT_EQ(unit.read(kChannelCountProperty, &channels), noErr);
    EXPECT_EQ(channels, 0u);
    float history[512];
    EXPECT_EQ(unit.read(kHistoryLProperty, history, sizeof history), kAudioUnitErr_Uninitialized);
    // These calls go straight to the object, where a null buffer is an error. Through
    // AudioUnitGetProperty, as in the loop below, null is a valid way to ask for the size.
    EXPECT_EQ(o->GetProperty(kHistoryLProperty, kAudioUnitScope_Global, 0, nullptr),
              kAudioUnitErr_InvalidPropertyValue);
    EXPECT_EQ(o->GetProperty(kChannelCountProperty, kAudioUnitScope_Global, 0, nullptr),
              kAudioUnitErr_InvalidPropertyValue);

    // Through the boundary a null buffer asks for the size, for each of the unit's own properties.
    struct {
        AudioUnitPropertyID id;
        UInt32 bytes;
    } sizes[] = {{64000, 4}, {64001, 2048}, {64002, 2048}, {64003, 96}, {64004, 96}, {64005, 4}, {64006, 4}};
    // The sizes follow from 4-byte values: 2048 is 512 samples, 96 is 24 bit levels, and 4 is a
    // single value. `writable` starts as true so that the unit has to clear it.
    for (auto& k : sizes) {
        UInt32 bytes = 0;
        Boolean writable = true;
        EXPECT_EQ(AudioUnitGetProperty(unit.au(), k.id, kAudioUnitScope_Global, 0, nullptr, &bytes), noErr) << k.id;
        EXPECT_EQ(bytes, k.bytes) << k.id;
        EXPECT_EQ(AudioUnitGetPropertyInfo(unit.au(), k.id, kAudioUnitScope_Global, 0, &bytes, &writable), noErr);
        EXPECT_FALSE(writable) << k.id;
        float one = 1.f;
        EXPECT_EQ(AudioUnitSetProperty(unit.au(), k.id, kAudioUnitScope_Global, 0, &one, k.bytes),
                  kAudioUnitErr_PropertyNotWritable);
    }

    // Mono is not a configuration the unit takes; nor is a rate of 0.
    EXPECT_NE(unit.start(1), noErr);
    EXPECT_NE(unit.format(2, 0.0), noErr);
    // Starting after the two refusals also shows that a rejected format leaves the unit able to
    // take a good one.
    ASSERT_EQ(unit.start(2), noErr);
    EXPECT_EQ(unit.read(kChannelCountProperty, &channels), noErr);
    EXPECT_EQ(channels, 2u);

    // A list of one buffer is refused and nothing is measured.
    float mono[64];
    // A loud input makes the peak check below meaningful: had the block been measured, the peak
    // would be 0.9 instead of 0.
    for (float& v : mono) v = 0.9f;
    struct {
        UInt32 count;
        AudioBuffer buffers[1];
    } one{1, {{1, sizeof mono, mono}}};
    AudioUnitRenderActionFlags flags = 0;
    auto* list = reinterpret_cast<AudioBufferList*>(&one);
    // Called on the object directly, because render() builds only two-buffer lists. The same list
    // serves as input and output.
    EXPECT_EQ(o->ProcessBufferLists(flags, *list, *list, 64), kAudioUnitErr_FormatNotSupported);
    EXPECT_EQ(o->analysis().peakL, 0.f);
}

TEST(OrvaneUnit, PassesAudioAndServesTheAnalysis) {
    Unit unit;
    ASSERT_EQ(unit.start(), noErr);
    const std::vector<float> out = unit.render(512, 3);
    // Three slices of 512 were rendered and the last one is returned, so its first frame is number
    // 1024.
    for (UInt32 i = 0; i < 512; ++i) {
        ASSERT_EQ(out[i], unit.signal(1024 + i, 0));
        ASSERT_EQ(out[512 + i], unit.signal(1024 + i, 1));
    }
    const std::vector<float> left = unit.floats(kHistoryLProperty, 512);
    const std::vector<float> right = unit.floats(kHistoryRProperty, 512);
    // The slice is exactly as long as a history, so the history must equal the last slice, with
    // nothing left of the two before it.
    EXPECT_EQ(left, std::vector<float>(out.begin(), out.begin() + 512));
    EXPECT_EQ(right, std::vector<float>(out.begin() + 512, out.end()));
    const OrvaneAnalysis& a = unit.object()->analysis();
    EXPECT_EQ(unit.floats(kBitLevelsLProperty, 24), std::vector<float>(a.bitLevelsL, a.bitLevelsL + 24));
    EXPECT_EQ(unit.floats(kBitLevelsRProperty, 24), std::vector<float>(a.bitLevelsR, a.bitLevelsR + 24));
    EXPECT_EQ(unit.floats(kPeakLProperty, 1)[0], a.peakL);
    EXPECT_EQ(unit.floats(kPeakRProperty, 1)[0], a.peakR);
    EXPECT_GT(a.peakL, 0.4f);
    // Index 20 is bit 28 of the integer sample, worth 1/8 of full scale. A sine swinging between
    // -0.5 and 0.5 keeps crossing multiples of that, so the bit has to show activity.
    EXPECT_GT(a.bitLevelsL[20], 0.f);

    // A buffer shorter than the property is refused whole, not overrun.
    float small[26];
    for (float& v : small) v = -3.f;
    // 100 bytes cover 25 of the 26 floats. The first 25 reveal a partial copy, and the last one a
    // write past the size that was given.
    EXPECT_NE(unit.read(kHistoryLProperty, small, 100), noErr);
    for (float v : small) EXPECT_EQ(v, -3.f);
}

TEST(OrvaneUnit, AnnouncesWhenTheFramesPass4096) {
    // The running count must exceed 4096, and it restarts from zero after an announcement. With
    // 512 frames, eight slices make exactly 4096 and stay silent, and the ninth makes 4608. Were
    // the extra 512 carried over, the next announcement would come at slice 17 instead of 18.
    struct Case {
        UInt32 frames;
        int slices;
        std::vector<int> announcedAfter;  // slice numbers from 1
    } cases[] = {
        {4096, 6, {2, 4, 6}},
        {512, 18, {9, 18}},
        {4097, 2, {1, 2}},
    };
    for (const Case& k : cases) {
        // A new unit for each case, so that frames counted in one case do not bring forward the
        // announcement in the next.
        Unit unit;
        ASSERT_EQ(unit.start(), noErr);
        Announcements heard;
        ASSERT_EQ(AudioUnitAddPropertyListener(unit.au(), kHistoryLProperty, &Announcements::listener, &heard), noErr);
        std::vector<int> after;
        for (int s = 1; s <= k.slices; ++s) {
            // The sizes are compared around render() with no run loop turn between, so the
            // announcement has to arrive before the render call returns.
            const size_t before = heard.ids.size();
            unit.render(k.frames);
            if (heard.ids.size() > before) after.push_back(s);
        }
        EXPECT_EQ(after, k.announcedAfter) << k.frames;
        for (AudioUnitPropertyID id : heard.ids) EXPECT_EQ(id, kHistoryLProperty);
    }
}

TEST(OrvaneUnit, InitialisingAgainStartsFromSilence) {
    Unit unit;
    ASSERT_EQ(unit.start(), noErr);
    const float* before = unit.object()->analysis().historyL;
    // Fills the histories, levels and peaks first; without this the zeros expected at the end
    // would prove nothing.
    unit.render(512, 2);
    AudioUnitUninitialize(unit.au());
    float peak = 0;
    EXPECT_EQ(unit.read(kPeakLProperty, &peak), kAudioUnitErr_Uninitialized);
    ASSERT_EQ(AudioUnitInitialize(unit.au()), noErr);
    EXPECT_EQ(unit.object()->analysis().historyL, before) << "the same histories, not a second pair";
    for (AudioUnitPropertyID id : {kHistoryLProperty, kHistoryRProperty})
        EXPECT_EQ(unit.floats(id, 512), std::vector<float>(512, 0.f));
    for (AudioUnitPropertyID id : {kBitLevelsLProperty, kBitLevelsRProperty})
        EXPECT_EQ(unit.floats(id, 24), std::vector<float>(24, 0.f));
    for (AudioUnitPropertyID id : {kPeakLProperty, kPeakRProperty}) EXPECT_EQ(unit.floats(id, 1)[0], 0.f);
}

// ---------------------------------------------------------------- the view

namespace {

using tamblor::test::auview::pump;

// Keeps a copy of each event, so a test can look at the events after the run loop has delivered
// them.
struct Gestures {
    static void listener(void* ref, void*, const AudioUnitEvent* e, UInt64, AudioUnitParameterValue) {
        static_cast<Gestures*>(ref)->events.push_back(*e);
    }
    std::vector<AudioUnitEvent> events;
};

// Joins the unit above to its view. Tests that want a working view call unit.start() before
// open(), since the view refuses a unit with no channels.
class OrvaneViewTest : public tamblor::test::auview::ViewTest<Unit, orvaneView> {
protected:
    // Press and release without a drag between (a drag over a switch moves it again).
    void click(TBControl* c) {
        // Both events land on the same point, 5 pixels inside the control's top left corner. This
        // still hits the smallest control clicked, which is 15 by 15.
        carbon::DeliverMouse(window, kEventMouseDown, c->bounds.left + 5, c->bounds.top + 5);
        carbon::DeliverMouse(window, kEventMouseUp, c->bounds.left + 5, c->bounds.top + 5);
    }
    // The slider of parameter 0, the samples the scope draws.
    TBSliderTwo* samplesSlider() { return dynamic_cast<TBSliderTwo*>(view->controlFor(0)); }
};

}  // namespace

// The unit is opened but never started, so its channel count is still 0. The null members show
// that the refusal comes before a scope or an event listener exists.
TEST_F(OrvaneViewTest, NoViewForAUnitWithoutChannels) {
    EXPECT_EQ(open(), kAudioUnitErr_FailedInitialization);
    EXPECT_EQ(view->scope, nullptr);
    EXPECT_EQ(view->eventListener, nullptr);
}

TEST_F(OrvaneViewTest, ControlsInsideTheViewAndTheirStartingState) {
    ASSERT_EQ(unit.start(), noErr);
    ASSERT_EQ(open(), noErr);
    Rect pane;
    GetControlBounds(view->GetCarbonPane(), &pane);
    EXPECT_EQ(pane.right - pane.left, 465);
    EXPECT_EQ(pane.bottom - pane.top, 430);
    // An id of -1 marks a control that must not be bound. 901 to 903 are bound although the unit
    // has no such parameters; only the slider's 0 is a real one.
    struct Case {
        const char* what;
        TBControl* control;
        int left, top, width, height;
        long id;
    } cases[] = {
        {"logo", (TBControl*)view->logo, 5, 5, 380, 25, -1},
        {"left meter", (TBControl*)view->leftMeter, 5, 35, 15, 361, 901},
        {"scope", (TBControl*)view->scope, 25, 35, 340, 340, -1},
        {"right meter", (TBControl*)view->rightMeter, 370, 35, 15, 361, 902},
        {"slider", (TBControl*)samplesSlider(), 25, 380, 340, 15, 0},
        {"mode", (TBControl*)view->modeSwitch, 5, 400, 60, 18, 903},
        {"colour", (TBControl*)view->colourButton, 370, 400, 15, 15, -1},
        {"bottom", (TBControl*)view->bottomLabel, 0, 420, 390, 10, -1},
    };
    // Controls may touch the pane's edge but not cross it: the bottom label ends at 420 + 10 =
    // 430, exactly the pane's height.
    for (const Case& k : cases) {
        ASSERT_NE(k.control, nullptr) << k.what;
        EXPECT_EQ(k.control->bounds.left, k.left) << k.what;
        EXPECT_EQ(k.control->bounds.top, k.top) << k.what;
        EXPECT_EQ(k.control->bounds.right - k.control->bounds.left, k.width) << k.what;
        EXPECT_EQ(k.control->bounds.bottom - k.control->bounds.top, k.height) << k.what;
        EXPECT_LE(k.control->bounds.right, pane.right) << k.what;
        EXPECT_LE(k.control->bounds.bottom, pane.bottom) << k.what;
        EXPECT_EQ(k.control->bound, k.id >= 0) << k.what;
        if (k.id >= 0) {
            EXPECT_EQ(k.control->parameter.mParameterID, AudioUnitParameterID(k.id)) << k.what;
        }
    }
    // Opens in "peak": the switch off and both meters showing decibels.
    EXPECT_EQ(GetControl32BitValue(view->modeSwitch->controlRef), 0);
    EXPECT_TRUE(view->leftMeter->decibelsOn);
    EXPECT_TRUE(view->rightMeter->decibelsOn);
    EXPECT_EQ(view->scope->sampleCount, 200);
    EXPECT_EQ(view->scope->capacity, 512);
    // The scope draws from the view's own copy of the history, so the pointers themselves must be
    // equal, not just the samples.
    EXPECT_EQ(view->scope->leftSamples, view->historyL);
    // The slider's position is the value mapped from 10..512 onto 0..1: (200 - 10) / 502 is about
    // 0.378.
    EXPECT_NEAR(static_cast<TBControl*>(samplesSlider())->getValue(), (200.f - 10) / 502, 1e-4);
    // Nothing rendered yet: the meters start from zero, not from whatever memory held.
    EXPECT_EQ(view->leftMeter->getValue(), 0.f);
    for (float v : view->leftMeter->bitLevels) EXPECT_EQ(v, 0.f);
}

TEST_F(OrvaneViewTest, ModeSwitchMovesBothMetersAndBindsNothing) {
    ASSERT_EQ(unit.start(), noErr);
    ASSERT_EQ(open(), noErr);
    Gestures heard;
    AUEventListenerRef listener = nullptr;
    ASSERT_EQ(AUEventListenerCreate(&Gestures::listener, &heard, CFRunLoopGetCurrent(), kCFRunLoopCommonModes, 0.f, 0.f,
                                    &listener),
              noErr);
    // Registers nine events, three kinds for each of the three ids, so that a gesture without a
    // value change is heard too.
    for (AudioUnitParameterID id : {901u, 902u, 903u})
        for (AudioUnitEventType type :
             {kAudioUnitEvent_BeginParameterChangeGesture, kAudioUnitEvent_EndParameterChangeGesture,
              kAudioUnitEvent_ParameterValueChange}) {
            AudioUnitEvent e{};
            e.mEventType = type;
            e.mArgument.mParameter = {unit.au(), id, kAudioUnitScope_Global, 0};
            AUEventListenerAddEventType(listener, nullptr, &e);
        }

    // The view opens with decibels on, so the first click turns them off and the next ones
    // alternate.
    struct {
        bool decibels;
    } steps[] = {{false}, {true}, {false}};
    for (auto& s : steps) {
        click(view->modeSwitch);
        EXPECT_EQ(view->leftMeter->decibelsOn, s.decibels);
        EXPECT_EQ(view->rightMeter->decibelsOn, s.decibels);
    }
    click(view->leftMeter);
    click(view->rightMeter);
    // 4200 frames pass the 4096 limit in one slice, so the meters are also refreshed from the
    // unit. That refresh must not be reported as a parameter change either.
    unit.render(4200);
    // Events reach the listener only when the run loop turns; without this the list would be empty
    // whatever the controls had sent.
    pump();
    EXPECT_TRUE(heard.events.empty()) << "the meters and the switch reach no parameter";
    float v = 0;
    EXPECT_EQ(AudioUnitGetParameter(unit.au(), 903, kAudioUnitScope_Global, 0, &v), kAudioUnitErr_InvalidParameter);
    UInt32 size = 0;
    ASSERT_EQ(
        AudioUnitGetProperty(unit.au(), kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, nullptr, &size),
        noErr);
    EXPECT_EQ(size, sizeof(AudioUnitParameterID)) << "the unit still has its one parameter";
    AUListenerDispose(listener);
}

TEST_F(OrvaneViewTest, SliderAndHostSetTheSampleCount) {
    ASSERT_EQ(unit.start(), noErr);
    ASSERT_EQ(open(), noErr);
    TBControl* slider = samplesSlider();
    // Drag to the right end, then to the middle of the track (the track starts a quarter height in).
    const int w = slider->bounds.right - slider->bounds.left, h = slider->bounds.bottom - slider->bounds.top;
    // The drag ends 50 pixels beyond the control, so the value must stop at the maximum.
    stroke(slider, 100, 7, w + 50, 7);
    pump();
    EXPECT_EQ(unit.get(0), 512.f);
    EXPECT_EQ(view->scope->sampleCount, 512);
    // With a height of 15 the margin is 15 >> 2 = 3, leaving a track of 340 - 6 = 334 pixels. Its
    // middle is at 3 + 167 = 170, which gives 10 + 502 / 2 = 261.
    const int m = h >> 2;
    stroke(slider, 100, 7, m + (w - 2 * m) / 2, 7);
    pump();
    EXPECT_NEAR(unit.get(0), 261.f, 0.1f);
    EXPECT_EQ(view->scope->sampleCount, int(unit.get(0)));

    // From the host: the scope follows, and never past its 512-sample copies.
    struct {
        float value;
        int count;
    } cases[] = {{300.f, 300}, {10000.f, 512}, {std::numeric_limits<float>::infinity(), 512}, {-5.f, 0}, {10.f, 10}};
    // The unit keeps the host's value as it is, even 10000 or infinity, while the scope limits its
    // own count to 0..512. Infinity has to be limited before it becomes an int, as that conversion
    // is undefined in C++.
    for (auto& k : cases) {
        unit.set(0, k.value);
        pump();
        EXPECT_EQ(view->scope->sampleCount, k.count) << k.value;
        EXPECT_EQ(unit.get(0), k.value) << "the view writes nothing back";
        const float f = static_cast<TBControl*>(samplesSlider())->getValue();
        EXPECT_TRUE(f >= 0.f && f <= 1.f) << k.value;
    }
}

TEST_F(OrvaneViewTest, RefreshesFromEitherHistoryAnnouncement) {
    ASSERT_EQ(unit.start(), noErr);
    ASSERT_EQ(open(), noErr);
    unit.render(512, 3);  // not yet past 4096 frames: no announcement
    pump();
    EXPECT_EQ(view->historyR[511], 0.f);
    // A hand-made notification for the right history, sent without rendering. One such event must
    // refresh both channels' data, as the check of the left bit levels shows.
    AudioUnitEvent e{};
    e.mEventType = kAudioUnitEvent_PropertyChange;
    e.mArgument.mProperty = {unit.au(), kHistoryRProperty, kAudioUnitScope_Global, 0};
    AUEventListenerNotify(nullptr, nullptr, &e);
    pump();
    EXPECT_EQ(std::vector<float>(view->historyR, view->historyR + 512), unit.floats(kHistoryRProperty, 512));
    EXPECT_EQ(std::vector<float>(view->bitLevelsL, view->bitLevelsL + 24), unit.floats(kBitLevelsLProperty, 24));
    EXPECT_NEAR(view->leftMeter->getValue(), unit.floats(kPeakLProperty, 1)[0], 1e-4);

    // The unit's own announcement, with peaks far over full scale: the meters hold full scale.
    unit.signal = [](uint64_t t, int channel) {
        return t % 100 == 0 ? (channel ? std::numeric_limits<float>::infinity() : 1e30f) : 0.f;
    };
    // The slices before this left the count at 1536, so 4200 more pass the limit. The slice covers
    // frames 1536 to 5735 and includes spikes such as the one at 1600.
    unit.render(4200);
    pump();
    EXPECT_EQ(view->leftMeter->getValue(), 1.f);
    EXPECT_EQ(view->rightMeter->getValue(), 1.f);

    // The unit uninitialised: reads fail and the view keeps what it had.
    const std::vector<float> kept(view->historyL, view->historyL + 512);
    AudioUnitUninitialize(unit.au());
    // Called directly, because an uninitialised unit renders nothing and so announces nothing.
    view->updateDisplays();
    EXPECT_EQ(std::vector<float>(view->historyL, view->historyL + 512), kept);
    EXPECT_EQ(view->leftMeter->getValue(), 1.f);
}

TEST_F(OrvaneViewTest, ColourButtonDrawsOrRestoresTheScheme) {
    ASSERT_EQ(unit.start(), noErr);
    ASSERT_EQ(open(), noErr);
    // The test draws the nine numbers first, then sets the same seed again so that the click draws
    // the same ones. This holds only while the view makes its nine rand() calls in this order,
    // red, green, blue for back, fore and hilite, with no other call before them.
    std::srand(5);
    UInt16 expected[9];
    for (UInt16& c : expected) c = UInt16(std::rand() % 0xFFFF);
    std::srand(5);
    click(view->colourButton);
    ASSERT_EQ(GetControl32BitValue(view->colourButton->controlRef), 1);
    const RGBColor got[3] = {view->getBackColor(), view->getForeColor(), view->getHiliteColor()};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(got[i].red, expected[3 * i]);
        EXPECT_EQ(got[i].green, expected[3 * i + 1]);
        EXPECT_EQ(got[i].blue, expected[3 * i + 2]);
    }
    // The second click switches the button off again, which must bring back the fixed scheme and
    // not another random one.
    click(view->colourButton);
    // The default scheme: back, fore, hilite.
    const UInt16 scheme[9] = {0x0D00, 0x0000, 0x2700, 0x9000, 0x0800, 0x0000, 0x5000, 0xBD00, 0xD800};
    const RGBColor restored[3] = {view->getBackColor(), view->getForeColor(), view->getHiliteColor()};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(restored[i].red, scheme[3 * i]);
        EXPECT_EQ(restored[i].green, scheme[3 * i + 1]);
        EXPECT_EQ(restored[i].blue, scheme[3 * i + 2]);
    }
}

TEST_F(OrvaneViewTest, PaneDrawIsTakenAndPaintsNothing) {
    ASSERT_EQ(unit.start(), noErr);
    ASSERT_EQ(open(), noErr);
    GrafPtr before = nullptr;
    GetPort(&before);
    CGrafPtr other = GetWindowPort(window);
    // An event is taken only when class, kind and control all match. Event kinds are numbered
    // within their class, so the mouse row carries the draw kind to prove that the class is
    // checked as well.
    struct Case {
        UInt32 cls, kind;
        ControlRef control;
        bool withPort;
        bool taken;
    } cases[] = {
        {kEventClassControl, kEventControlDraw, view->GetCarbonPane(), false, true},
        {kEventClassControl, kEventControlDraw, view->GetCarbonPane(), true, true},
        {kEventClassControl, kEventControlDraw, view->scope->controlRef, false, false},
        {kEventClassControl, kEventControlClick, view->GetCarbonPane(), false, false},
        {kEventClassMouse, kEventControlDraw, view->GetCarbonPane(), false, false},
        {kEventClassControl, kEventControlDraw, nullptr, false, false},
    };
    for (const Case& k : cases) {
        EventRef e = nullptr;
        ASSERT_EQ(CreateEvent(nullptr, k.cls, k.kind, 0, 0, &e), noErr);
        // The null row leaves the parameter out altogether, so it tests an event that names no
        // control.
        if (k.control) SetEventParameter(e, kEventParamDirectObject, typeControlRef, sizeof k.control, &k.control);
        if (k.withPort) SetEventParameter(e, kEventParamGrafPort, typeGrafPtr, sizeof other, &other);
        EXPECT_EQ(tbTakePaneDraw(view->GetCarbonPane(), e, TBPaneFinish::synchronize), k.taken);
        if (k.taken) {
            EXPECT_TRUE(view->HandleEvent(nullptr, e));
        }
        GrafPtr after = nullptr;
        // Checked for refused events too, and for both taken rows, with and without a port in the
        // event: the current port must be the same as before the loop.
        GetPort(&after);
        EXPECT_EQ(after, before) << "the port is given back";
        ReleaseEvent(e);
    }
}
