#pragma once
// A unit with two parameters and a channel-count property, and a view over it that follows the
// view contract with a few plain controls.
#include <AUComponentEntry.h>
#include <AUEffectBase.h>
#include <AUViewEntry.h>

#include <vector>

#include "TBEditor.h"
#include "TBQDControl.h"

extern "C" ComponentResult TBTestUnitEntry(ComponentParameters*, void*);
extern "C" ComponentResult TBTestViewEntry(ComponentParameters*, void*);

enum { kTestChannelsProperty = 64000, kTestDisplayProperty = 64001 };
enum { kLevel = 0, kCutoff = 1, kUndeclared = 901 };
// The view's own size: its pane takes it whatever size the host offered.
constexpr int kTestViewWidth = 240, kTestViewHeight = 130;

// What the unit reports as its channel count; a negative value makes the read fail.
extern int gTestChannels;

// Who makes the view's event listener, and when: the base (the view leaves it alone), the view
// before the base's CreateUI, or the view after its controls (replacing the base's).
enum class ListenerOrder { Base, ViewFirst, ViewAfterControls };
extern ListenerOrder gListenerOrder;

// A slider: a drag sets the value from the mouse's x across the control.
class TestSlider : public TBQDControl {
public:
    TestSlider(TBEditor* e, long x, long y, long w, long h, long max, long id, float scale);
    void mouseDown(long x, long y) override;
    void mouseTrack(long x, long y) override;
    void mouseUp(long x, long y) override;
    void drawQD() override;  // black from the left edge to the value's fraction of the width
    long downX = -99999, downY = -99999, tracks = 0, ups = 0;
};

class TBTestView : public TBEditor {
public:
    explicit TBTestView(ComponentInstance ci);
    ~TBTestView() override;
    OSStatus CreateUI(Float32 x, Float32 y) override;
    void handleControlValueChange(TBControl* control, long value) override;
    void HandleParameterChange(AudioUnitParameter p, UInt64 hostTime, float value) override;
    void HandlePropertyChange(AudioUnitProperty p) override;
    void AddListenerEvents() override;

    TestSlider* level = nullptr;       // parameter 0, 0..1
    TestSlider* cutoff = nullptr;      // parameter 1, 20..20000 Hz (log flag in group A)
    TestSlider* unbound = nullptr;     // id -1
    TestSlider* undeclared = nullptr;  // id 901, which the unit does not have
    std::vector<TBControl*> controls;
    int parameterChanges = 0, propertyChanges = 0, valueChanges = 0, listenerEventsAdded = 0;
    OSStatus baseResult = noErr;
};

struct ComponentHandle {
    ComponentInstanceRecord record{};
    ComponentResult openResult;
    ComponentHandle(ComponentRoutine entry, OSType type, OSType subtype);
    ~ComponentHandle();
    ComponentInstance get() { return &record; }
};
