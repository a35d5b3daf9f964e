/*
 * Checks how parameter, property and gesture changes travel from an audio unit to whoever listens,
 * and how MIDI, host tempo and linear mapping behave at the unit's boundary. The event listener
 * tests share one path: create a listener on the current run loop with record as callback,
 * register events, make a change, then pump the loop and inspect what was collected. The pump is
 * essential, because those events are delivered from the run loop, whereas plain property
 * listeners run inside the call that makes the change. The collecting vector is declared before
 * the listener and has to outlive it.
 */
#include <AudioToolbox/AudioToolbox.h>
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "au_test_units.h"

using tamblor::au::fourcc;

namespace {

// One delivered event. The event is held by value, so a test can inspect it after the callback has
// returned, and the thread id shows where delivery took place.
struct Seen {
    void* object;
    AudioUnitEvent event;
    Float32 value;
    std::thread::id thread;
};

// The listener callback. ref is the user data given to AUEventListenerCreate, here the address of
// the test's vector. There is no lock: delivery is expected on the thread that runs the loop,
// which is also the thread that reads the vector.
void record(void* ref, void* object, const AudioUnitEvent* e, UInt64, Float32 value) {
    static_cast<std::vector<Seen>*>(ref)->push_back({object, *e, value, std::this_thread::get_id()});
}

// Runs the loop for the whole interval. Passing false keeps it from returning after the first
// handled source, so several deliveries fit into one pump. The default mode also serves listeners
// registered for the common modes, since it is one of them.
void pump(double seconds = 0.08) { CFRunLoopRunInMode(kCFRunLoopDefaultMode, seconds, false); }

// Builds an event for global scope, element 0. The same value serves both to register for an event
// and to send one with AUEventListenerNotify, so the two match on type and parameter.
AudioUnitEvent parameterEvent(AudioUnit u, AudioUnitParameterID id,
                              AudioUnitEventType type = kAudioUnitEvent_ParameterValueChange) {
    AudioUnitEvent e{};
    e.mEventType = type;
    e.mArgument.mParameter = {u, id, kAudioUnitScope_Global, 0};
    return e;
}

// Two registrations on one listener differ only in their object pointer. A set that names the
// listener and &a as sender must reach b alone, which shows that the sender is identified by the
// pair and not by the listener by itself.
TEST(AUListeners, ParameterSetReachesEveryRegistrationButTheSender) {
    OpenUnit g(TestGainEntry, fourcc("tgan"));
    std::vector<Seen> seen;
    AUEventListenerRef l = nullptr;
    ASSERT_EQ(AUEventListenerCreate(record, &seen, CFRunLoopGetCurrent(), kCFRunLoopCommonModes, 0.01f, 0.01f, &l),
              noErr);
    // Only the addresses are used, as distinct object identities; the values are never read.
    int a, b;
    AudioUnitEvent e = parameterEvent(g.unit(), 0);
    ASSERT_EQ(AUEventListenerAddEventType(l, &a, &e), noErr);
    ASSERT_EQ(AUEventListenerAddEventType(l, &b, &e), noErr);
    AudioUnitParameter p{g.unit(), 0, kAudioUnitScope_Global, 0};
    ASSERT_EQ(AUParameterSet(l, &a, &p, 0.25f, 0), noErr);
    EXPECT_TRUE(seen.empty());  // delivered on the run loop, not inside the call
    pump();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].object, &b);
    EXPECT_EQ(seen[0].value, 0.25f);
    // Anyone else's set reaches both.
    seen.clear();
    // With a null listener and object no registration counts as the sender, so a and b each get an
    // event.
    ASSERT_EQ(AUParameterSet(nullptr, nullptr, &p, 0.5f, 0), noErr);
    pump();
    EXPECT_EQ(seen.size(), 2u);
    // A null unit is ignored; an unknown parameter is an error and notifies nobody.
    AudioUnitParameter none{nullptr, 0, kAudioUnitScope_Global, 0};
    EXPECT_EQ(AUParameterSet(nullptr, nullptr, &none, 1.0f, 0), noErr);
    AudioUnitParameter bad{g.unit(), 9, kAudioUnitScope_Global, 0};
    EXPECT_EQ(AUParameterSet(nullptr, nullptr, &bad, 1.0f, 0), kAudioUnitErr_InvalidParameter);
    seen.clear();
    pump();
    EXPECT_TRUE(seen.empty());
    AUListenerDispose(l);
}

// A burst of sets to one parameter collapses into a single event carrying the last value. Here 100
// sets of parameter 0 end at 100 * 0.01 = 1.0, and one set of parameter 1 follows, so two events
// arrive instead of 101, in the order the parameters were first touched.
TEST(AUListeners, EventsAreCoalescedPerTarget) {
    OpenUnit g(TestGainEntry, fourcc("tgan"));
    std::vector<Seen> seen;
    AUEventListenerRef l = nullptr;
    AUEventListenerCreate(record, &seen, CFRunLoopGetCurrent(), kCFRunLoopDefaultMode, 0.02f, 0.02f, &l);
    AudioUnitEvent e0 = parameterEvent(g.unit(), 0), e1 = parameterEvent(g.unit(), 1);
    AUEventListenerAddEventType(l, nullptr, &e0);
    AUEventListenerAddEventType(l, nullptr, &e1);
    AudioUnitParameter p0{g.unit(), 0, kAudioUnitScope_Global, 0}, p1{g.unit(), 1, kAudioUnitScope_Global, 0};
    for (int i = 1; i <= 100; ++i) AUParameterSet(nullptr, nullptr, &p0, i * 0.01f, 0);
    AUParameterSet(nullptr, nullptr, &p1, 440.0f, 0);
    pump();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FLOAT_EQ(seen[0].value, 1.0f);
    EXPECT_EQ(seen[1].event.mArgument.mParameter.mParameterID, 1u);
    // Gestures are delivered as they come.
    seen.clear();
    // Begin and end name the same parameter but have different event types, so each needs its own
    // registration. Both must arrive, begin first, because a host brackets the changes of a
    // gesture with them.
    AudioUnitEvent begin = parameterEvent(g.unit(), 0, kAudioUnitEvent_BeginParameterChangeGesture);
    AudioUnitEvent end = parameterEvent(g.unit(), 0, kAudioUnitEvent_EndParameterChangeGesture);
    AUEventListenerAddEventType(l, nullptr, &begin);
    AUEventListenerAddEventType(l, nullptr, &end);
    AUEventListenerNotify(nullptr, nullptr, &begin);
    AUEventListenerNotify(nullptr, nullptr, &end);
    pump();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].event.mEventType, (UInt32)kAudioUnitEvent_BeginParameterChangeGesture);
    AUListenerDispose(l);
}

// The interval is 5 ms but the value granularity is 300 ms. The first change arrives within the 30
// ms pump, the second comes about 30 ms later and is held, and the 400 ms pump carries the loop
// past the 300 ms limit.
TEST(AUListeners, ValueChangesKeepTheirGranularity) {
    OpenUnit g(TestGainEntry, fourcc("tgan"));
    std::vector<Seen> seen;
    AUEventListenerRef l = nullptr;
    AUEventListenerCreate(record, &seen, CFRunLoopGetCurrent(), kCFRunLoopCommonModes, 0.005f, 0.3f, &l);
    AudioUnitEvent e = parameterEvent(g.unit(), 0);
    AUEventListenerAddEventType(l, nullptr, &e);
    AudioUnitParameter p{g.unit(), 0, kAudioUnitScope_Global, 0};
    AUParameterSet(nullptr, nullptr, &p, 0.25f, 0);
    pump(0.03);
    ASSERT_EQ(seen.size(), 1u);
    AUParameterSet(nullptr, nullptr, &p, 0.5f, 0);
    pump(0.03);
    EXPECT_EQ(seen.size(), 1u);  // too soon: held
    pump(0.4);
    ASSERT_EQ(seen.size(), 2u);  // and delivered once the granularity has passed
    EXPECT_EQ(seen[1].value, 0.5f);
    AUListenerDispose(l);
}

// Three property sets on a worker thread must become one event, delivered on the thread whose run
// loop was given at creation. The join ensures that all three sets are done before the vector is
// checked, so an empty vector proves nothing was called directly from the worker.
TEST(AUListeners, PropertyChangesFromAnotherThreadArriveOnTheRunLoop) {
    OpenUnit g(TestGainEntry, fourcc("tgan"));
    ASSERT_EQ(AudioUnitInitialize(g.unit()), noErr);
    std::vector<Seen> seen;
    AUEventListenerRef l = nullptr;
    AUEventListenerCreate(record, &seen, CFRunLoopGetCurrent(), kCFRunLoopCommonModes, 0.01f, 0.01f, &l);
    AudioUnitEvent e{};
    e.mEventType = kAudioUnitEvent_PropertyChange;
    e.mArgument.mProperty = {g.unit(), kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0};
    ASSERT_EQ(AUEventListenerAddEventType(l, nullptr, &e), noErr);
    std::thread([&] {
        for (UInt32 n : {512u, 1024u, 2048u})
            AudioUnitSetProperty(g.unit(), kAudioUnitProperty_MaximumFramesPerSlice, 0, 0, &n, 4);
    }).join();
    EXPECT_TRUE(seen.empty());
    pump();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].thread, std::this_thread::get_id());
    // After disposal nothing more arrives, and the unit no longer calls the listener.
    AUListenerDispose(l);
    UInt32 n = 4096;
    AudioUnitSetProperty(g.unit(), kAudioUnitProperty_MaximumFramesPerSlice, 0, 0, &n, 4);
    seen.clear();
    pump(0.03);
    EXPECT_TRUE(seen.empty());
}

// The listener is created outside the inner scope so that the unit closes first, with one change
// still queued. That queued event must be dropped, since delivering it would hand the callback a
// closed unit.
TEST(AUListeners, AListenerOutlivingItsUnitLetsGoOfIt) {
    std::vector<Seen> seen;
    AUEventListenerRef l = nullptr;
    AUEventListenerCreate(record, &seen, CFRunLoopGetCurrent(), kCFRunLoopCommonModes, 0.01f, 0.01f, &l);
    {
        OpenUnit g(TestGainEntry, fourcc("tgan"));
        AudioUnitEvent e = parameterEvent(g.unit(), 0);
        AUEventListenerAddEventType(l, nullptr, &e);
        AudioUnitParameter p{g.unit(), 0, kAudioUnitScope_Global, 0};
        AUParameterSet(nullptr, nullptr, &p, 0.5f, 0);  // queued, not yet delivered
    }
    pump();
    EXPECT_TRUE(seen.empty());               // the unit is gone: nothing about it arrives
    EXPECT_EQ(AUListenerDispose(l), noErr);  // and disposal does not call the closed unit
}

// What a plain property listener heard: propertyHeard appends to both vectors, so index i in each
// describes the same call.
struct PropertyCalls {
    std::vector<AudioUnitPropertyID> ids;
    std::vector<std::thread::id> threads;
};
void propertyHeard(void* ref, AudioUnit, AudioUnitPropertyID id, AudioUnitScope, AudioUnitElement) {
    auto* c = static_cast<PropertyCalls*>(ref);
    c->ids.push_back(id);
    c->threads.push_back(std::this_thread::get_id());
}

// Unlike an event listener, a property listener runs synchronously on the setting thread, so no
// pump is needed. The join orders the worker's writes to calls before the reads here.
TEST(AUListeners, PropertyListenersAreCalledWhereTheChangeHappens) {
    OpenUnit g(TestGainEntry, fourcc("tgan"));
    PropertyCalls calls;
    ASSERT_EQ(AudioUnitAddPropertyListener(g.unit(), kAudioUnitProperty_MaximumFramesPerSlice, propertyHeard, &calls),
              noErr);
    std::thread::id other;
    std::thread([&] {
        other = std::this_thread::get_id();
        UInt32 n = 2048;
        AudioUnitSetProperty(g.unit(), kAudioUnitProperty_MaximumFramesPerSlice, 0, 0, &n, 4);
    }).join();
    ASSERT_EQ(calls.ids.size(), 1u);
    EXPECT_EQ(calls.threads[0], other);
    // Removal passes the same property, callback and user data as the registration. The later set
    // to 4096 must then leave the count at one.
    ASSERT_EQ(AudioUnitRemovePropertyListenerWithUserData(g.unit(), kAudioUnitProperty_MaximumFramesPerSlice,
                                                          propertyHeard, &calls),
              noErr);
    UInt32 n = 4096;
    AudioUnitSetProperty(g.unit(), kAudioUnitProperty_MaximumFramesPerSlice, 0, 0, &n, 4);
    EXPECT_EQ(calls.ids.size(), 1u);
}

TEST(AUListeners, ClassInfoAndPresetsNotifyEveryParameter) {
    OpenUnit g(TestGainEntry, fourcc("tgan"));
    std::vector<Seen> seen;
    AUEventListenerRef l = nullptr;
    AUEventListenerCreate(record, &seen, CFRunLoopGetCurrent(), kCFRunLoopCommonModes, 0.01f, 0.01f, &l);
    // One registration with this parameter ID picks up changes of both gain unit parameters, as
    // the count of two below shows.
    AudioUnitEvent any = parameterEvent(g.unit(), 0xFFFFFFFFu);
    AUEventListenerAddEventType(l, nullptr, &any);
    // The preset is chosen by number, so the name can stay null. Number 1 makes TestGain set
    // parameter 0 to 0.5; the cutoff is left alone, yet an event for it is expected as well.
    AUPreset half{1, nullptr};
    AudioUnitSetProperty(g.unit(), kAudioUnitProperty_PresentPreset, 0, 0, &half, sizeof half);
    pump();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].value, 0.5f);
    AUListenerDispose(l);
}

// TestMidi exposes what it received as parameters: 0 is the last note, 1 the last velocity, 2 the
// number of note-offs. A count of exactly 1 at the end proves that the velocity 0 message was not
// turned into a note-off.
TEST(AUListeners, MidiNotesSetParametersThroughTheToolbox) {
    OpenUnit m(TestMidiEntry, fourcc("tmid"), kAudioUnitType_MusicEffect);
    std::vector<Seen> seen;
    AUEventListenerRef l = nullptr;
    AUEventListenerCreate(record, &seen, CFRunLoopGetCurrent(), kCFRunLoopCommonModes, 0.01f, 0.01f, &l);
    AudioUnitEvent e = parameterEvent(m.unit(), 0);
    AUEventListenerAddEventType(l, nullptr, &e);
    EXPECT_EQ(MusicDeviceMIDIEvent(m.unit(), 0x93, 64, 0, 0), noErr);  // velocity 0 is still a note-on
    EXPECT_EQ(MusicDeviceMIDIEvent(m.unit(), 0x80, 64, 0, 0), noErr);
    EXPECT_EQ(MusicDeviceMIDIEvent(m.unit(), 0xF8, 0, 0, 0), noErr);      // clock: ignored
    // The masked value is 300 & 0x7F = 44, for note and velocity alike. This is the last note
    // sent, so the last event seen must carry 44.
    EXPECT_EQ(MusicDeviceMIDIEvent(m.unit(), 0x9F, 300, 300, 0), noErr);  // data bytes masked
    float v = 0;
    AudioUnitGetParameter(m.unit(), 1, kAudioUnitScope_Global, 0, &v);
    EXPECT_EQ(v, 300 & 0x7F);
    AudioUnitGetParameter(m.unit(), 2, kAudioUnitScope_Global, 0, &v);
    EXPECT_EQ(v, 1.0f);
    pump();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().value, 300 & 0x7F);
    AUListenerDispose(l);
}

// Host callback with a fixed answer. Either pointer may be null when the caller wants only the
// other value.
OSStatus tempo140(void*, Float64* beat, Float64* tempo) {
    if (beat) *beat = 0;
    if (tempo) *tempo = 140;
    return noErr;
}

// TestMidi asks the host for the tempo on every render and stores the answer in parameter 3, so a
// render has to come before each read. The first render runs before a callback is installed and
// leaves -1.
TEST(AUListeners, HostBeatAndTempoReachTheUnit) {
    OpenUnit m(TestMidiEntry, fourcc("tmid"), kAudioUnitType_MusicEffect);
    ASSERT_EQ(AudioUnitInitialize(m.unit()), noErr);
    RenderHarness h(m.unit(), 2);
    h.render(16);
    float v = 0;
    AudioUnitGetParameter(m.unit(), 3, kAudioUnitScope_Global, 0, &v);
    EXPECT_EQ(v, -1.0f);  // no callback: an error the unit sees
    HostCallbackInfo info{nullptr, tempo140, nullptr, nullptr};
    ASSERT_EQ(AudioUnitSetProperty(m.unit(), kAudioUnitProperty_HostCallbacks, 0, 0, &info, sizeof info), noErr);
    h.render(16);
    AudioUnitGetParameter(m.unit(), 3, kAudioUnitScope_Global, 0, &v);
    EXPECT_EQ(v, 140.0f);
}

// Gain runs linearly from 0 to 2, so 0.25 maps to 0.5. Cutoff has the logarithmic display flag and
// runs from 20 to 20000, so the midpoint is the geometric mean, sqrt(20 * 20000), about 632.5, and
// not the arithmetic mean of 10010.
TEST(AUListeners, LinearMappingFollowsRangeAndDisplayCurve) {
    OpenUnit g(TestGainEntry, fourcc("tgan"));
    AudioUnitParameter gain{g.unit(), 0, kAudioUnitScope_Global, 0}, cutoff{g.unit(), 1, kAudioUnitScope_Global, 0};
    EXPECT_EQ(AUParameterValueFromLinear(0.0f, &gain), 0.0f);
    EXPECT_EQ(AUParameterValueFromLinear(1.0f, &gain), 2.0f);
    EXPECT_FLOAT_EQ(AUParameterValueFromLinear(0.25f, &gain), 0.5f);
    EXPECT_EQ(AUParameterValueFromLinear(1.0f, &cutoff), 20000.0f);
    EXPECT_EQ(AUParameterValueFromLinear(0.0f, &cutoff), 20.0f);
    EXPECT_NEAR(AUParameterValueFromLinear(0.5f, &cutoff), std::sqrt(20.0 * 20000.0), 0.01);
    // Going to a value and back must return the same position on both curves. The logarithmic one
    // gets a looser tolerance for its rounding.
    for (float x : {0.1f, 0.37f, 0.9f}) {
        EXPECT_NEAR(AUParameterValueToLinear(AUParameterValueFromLinear(x, &cutoff), &cutoff), x, 1e-5);
        EXPECT_NEAR(AUParameterValueToLinear(AUParameterValueFromLinear(x, &gain), &gain), x, 1e-6);
    }
    // Values outside the range clamp to the nearer end. NaN has no nearer end, as it fails every
    // ordered comparison, and is expected at 0.
    EXPECT_EQ(AUParameterValueToLinear(-5.0f, &gain), 0.0f);
    EXPECT_EQ(AUParameterValueToLinear(9.0f, &gain), 1.0f);
    EXPECT_EQ(AUParameterValueToLinear(NAN, &gain), 0.0f);
    // No such parameter: no range to map, the value passes through.
    AudioUnitParameter unknown{g.unit(), 901, kAudioUnitScope_Global, 0};
    EXPECT_EQ(AUParameterValueToLinear(0.3f, &unknown), 0.3f);
}

}  // namespace
