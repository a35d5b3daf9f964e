#pragma once
// An AudioUnit linked into the test program, opened through its component entry as a host opens it, and a
// view of it built in a plain window. Include only where the unit and its view are linked in.
#include <gtest/gtest.h>

#include <AUComponentEntry.h>
#include <CAStreamBasicDescription.h>
#include <Carbon/Carbon.h>
#include <TBControl.h>
#include <carbon/CarbonHost.h>

#include <cmath>
#include <memory>

namespace tamblor::test::auview {

// Long enough a run of the run loop for the unit's announcements to reach the view.
inline void pump() { CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.12, false); }

// The unit of class Effect, its input pulled from `input` (called with `ref`).
template <class Effect>
class InProcessUnit {
public:
    InProcessUnit(OSType subtype, AURenderCallback input, void* ref) {
        record_.abiVersion = kTamblorAUABIVersion;
        record_.entry = &entry;
        record_.desc = {kAudioUnitType_Effect, subtype, tamblor::au::fourcc("TMBR"), 0, 0};
        ComponentOpenParams open{&record_};
        opened_ = CallComponentDispatch(&record_, kComponentOpenSelect, &open, sizeof open) == noErr;
        AURenderCallbackStruct cb{input, ref};
        AudioUnitSetProperty(au(), kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &cb, sizeof cb);
    }
    ~InProcessUnit() {
        if (opened_) CallComponentDispatch(&record_, kComponentCloseSelect, nullptr, 0);
    }
    InProcessUnit(const InProcessUnit&) = delete;
    InProcessUnit& operator=(const InProcessUnit&) = delete;

    bool opened() const { return opened_; }
    AudioUnit au() { return &record_; }
    Effect* object() { return static_cast<Effect*>(GetComponentInstanceStorage(&record_)); }

    // The same channel count and rate on input and output.
    ComponentResult format(UInt32 channels, Float64 rate = 44100.0) {
        const CAStreamBasicDescription f(rate, channels);
        for (AudioUnitScope s : {kAudioUnitScope_Input, kAudioUnitScope_Output}) {
            ComponentResult r = AudioUnitSetProperty(au(), kAudioUnitProperty_StreamFormat, s, 0, &f, sizeof f);
            if (r != noErr) return r;
        }
        return noErr;
    }
    ComponentResult start(UInt32 channels = 2) {
        const ComponentResult r = format(channels);
        return r != noErr ? r : AudioUnitInitialize(au());
    }
    float get(AudioUnitParameterID id) {
        float v = NAN;
        AudioUnitGetParameter(au(), id, kAudioUnitScope_Global, 0, &v);
        return v;
    }
    // As a host sets it: the unit's listeners hear of it.
    void set(AudioUnitParameterID id, float v) {
        AudioUnitParameter p{au(), id, kAudioUnitScope_Global, 0};
        AUParameterSet(nullptr, nullptr, &p, v, 0);
    }

private:
    static ComponentResult entry(ComponentParameters* p, void* storage) {
        return tamblor::au::ComponentEntry<Effect>(p, storage);
    }

    ComponentInstanceRecord record_{};
    bool opened_ = false;
};

// A unit of class Unit (default constructed, opened) and, once open() is called, a view of class View over it
// in a plain window of the view's size.
template <class Unit, class View>
class ViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(unit.opened());
        Rect r{0, 0, View::kHeight, View::kWidth};
        ASSERT_EQ(CreateNewWindow(kPlainWindowClass, kWindowNoAttributes, &r, &window), noErr);
    }
    void TearDown() override {
        view.reset();
        if (window) DisposeWindow(window);
    }
    OSStatus open() {
        view = std::make_unique<View>(&viewRecord);
        ControlRef pane = nullptr;
        Float32Point where{0, 0}, size{Float32(View::kWidth), Float32(View::kHeight)};
        return view->CreateCarbonView(unit.au(), window, nullptr, where, size, pane);
    }
    // A press at (x, y) in the control, dragged to (x2, y2) in four steps and released there.
    void stroke(TBControl* c, int x, int y, int x2, int y2) {
        const int ox = c->bounds.left, oy = c->bounds.top;
        carbon::DeliverMouse(window, kEventMouseDown, ox + x, oy + y);
        for (int i = 1; i <= 4; ++i)
            carbon::DeliverMouse(window, kEventMouseDragged, ox + x + (x2 - x) * i / 4, oy + y + (y2 - y) * i / 4);
        carbon::DeliverMouse(window, kEventMouseUp, ox + x2, oy + y2);
    }

    Unit unit;
    ComponentInstanceRecord viewRecord{};
    WindowRef window = nullptr;
    std::unique_ptr<View> view;
};

}  // namespace tamblor::test::auview
