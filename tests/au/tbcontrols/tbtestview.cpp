/*
 * Supplies a small effect unit with two parameters, a Carbon view over it, and a handle that opens
 * and closes a component through its dispatch entry. The unit names the view in its UI component
 * description, and the view's CreateUI reads the channel count back from the unit and refuses to
 * build when it is zero. Otherwise it sizes the pane, adds four sliders and, depending on
 * gListenerOrder, makes its own event listener. The overridden handlers count what reaches them.
 */
#include "tbtestview.h"

#include <algorithm>

using tamblor::au::fourcc;

#include <cstdlib>

int gTestChannels = 2;
ListenerOrder gListenerOrder = ListenerOrder::Base;

namespace {

// A host that loads this code as a bundle chooses the count through the environment.
int reportedChannels() {
    // The variable wins over gTestChannels when set. Text that is not a number becomes 0 through
    // atoi, which CreateUI treats as a failure.
    const char* e = std::getenv("TAMBLOR_TEST_CHANNELS");
    return e ? std::atoi(e) : gTestChannels;
}

class TBTestUnit : public AUEffectBase {
public:
    explicit TBTestUnit(ComponentInstance ci) : AUEffectBase(ci, true) {
        // These starting values repeat the defaults given in GetParameterInfo (0.5 and 2000), so
        // change both together.
        SetParameter(kLevel, 0.5f);
        SetParameter(kCutoff, 2000.0f);
    }
    ComponentResult GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id,
                                     AudioUnitParameterInfo& info) override {
        if (scope != kAudioUnitScope_Global || id > kCutoff) return kAudioUnitErr_InvalidParameter;
        info.flags = kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable;
        if (id == kLevel) {
            FillInParameterName(info, CFSTR("level"), false);
            info.minValue = 0, info.maxValue = 1, info.defaultValue = 0.5f;
        } else {
            FillInParameterName(info, CFSTR("cutoff"), false);
            info.unit = kAudioUnitParameterUnit_Hertz;
            info.minValue = 20, info.maxValue = 20000, info.defaultValue = 2000;
        }
        return noErr;
    }
    int GetNumCustomUIComponents() override { return 1; }
    void GetUIComponentDescs(ComponentDescription* descs) override {
        // The subtype has to match the one the view is registered under below, or a host following
        // this description would not find it.
        descs[0] = ComponentDescription{kAudioUnitCarbonViewComponentType, fourcc("tbtv"), fourcc("TMBR"), 0, 0};
    }
    ComponentResult GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement el, UInt32& size,
                                    Boolean& writable) override {
        if (id == kTestChannelsProperty || id == kTestDisplayProperty) {
            // A negative count turns both test properties into errors here and in GetProperty, so
            // the two calls agree. The size of 4 is the UInt32 that GetProperty writes.
            if (reportedChannels() < 0) return kAudioUnitErr_InvalidProperty;
            size = 4, writable = false;
            return noErr;
        }
        return AUEffectBase::GetPropertyInfo(id, scope, el, size, writable);
    }
    ComponentResult GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement el,
                                void* data) override {
        if (id == kTestChannelsProperty || id == kTestDisplayProperty) {
            if (reportedChannels() < 0) return kAudioUnitErr_InvalidProperty;
            *static_cast<UInt32*>(data) = UInt32(reportedChannels());
            return noErr;
        }
        return AUEffectBase::GetProperty(id, scope, el, data);
    }
};

}  // namespace

TAMBLOR_AU_ENTRY(TBTestUnit, fourcc("aufx"), fourcc("tbtu"), fourcc("TMBR"));
TAMBLOR_AU_VIEW_ENTRY(TBTestView, "tbtv");

#ifdef TAMBLOR_TB_LOG_MAPPING
// The comma belongs to the macro, so without log mapping the whole argument disappears from the
// base constructor call.
#define LOG_ARG(x) , (x)
#else
#define LOG_ARG(x)
#endif

TestSlider::TestSlider(TBEditor* e, long x, long y, long w, long h, long max, long id, float scale)
    : TBQDControl(e, x, y, w, h, max, id, scale LOG_ARG(id == kCutoff ? 1 : 0)) {}

void TestSlider::mouseDown(long x, long y) { downX = x, downY = y; }

void TestSlider::mouseTrack(long x, long) {
    ++tracks;
    float span = float(bounds.right - bounds.left);
    // In a control 100 wide, x = 25 gives 0.25. Drags past either end are held at 0 or 1.
    setValue(std::clamp(float(x) / span, 0.0f, 1.0f));
}

void TestSlider::mouseUp(long, long) { ++ups; }

void TestSlider::drawQD() {
    RGBColor black{0, 0, 0};
    RGBForeColor(&black);
    Rect left = offscreenRect;
    left.right = SInt16(float(left.right) * getValue());
    PaintRect(&left);
}

TBTestView::TBTestView(ComponentInstance ci) : TBEditor(ci) { updating = false; }

TBTestView::~TBTestView() {
    // The vector owns the sliders; level, cutoff, unbound and undeclared point to the same objects
    // and must not be deleted separately.
    for (TBControl* c : controls) delete c;
}

OSStatus TBTestView::CreateUI(Float32 x, Float32 y) {
    UInt32 channels = 0, size = sizeof channels;
    if (AudioUnitGetProperty(GetEditAudioUnit(), kTestChannelsProperty, kAudioUnitScope_Global, 0, &channels, &size) !=
        noErr)
        channels = 0;
    // A failed read and a count of zero both end here, before a listener or control exists.
    if (channels == 0) return kAudioUnitErr_FailedInitialization;
    setBackColor(RGBColor{0x2000, 0x2000, 0x4000});
    // The listener must exist before AddListenerEvents, which registers on eventListener. Both
    // intervals are 0.05 seconds.
    auto makeListener = [this] {
        AUEventListenerCreate(&TBEditor::AUEventChange, this, CFRunLoopGetCurrent(), kCFRunLoopCommonModes, 0.05f,
                              0.05f, &eventListener);
        AddListenerEvents();
    };
    if (gListenerOrder == ListenerOrder::ViewFirst) makeListener();
    // The base's result is only recorded; it does not decide what CreateUI returns.
    baseResult = TBEditor::CreateUI(x, y);
    Rect area;
    SetRect(&area, SInt16(x), SInt16(y), SInt16(x + float(kTestViewWidth)), SInt16(y + float(kTestViewHeight)));
    SetControlBounds(GetCarbonPane(), &area);
    controls.push_back(level = new TestSlider(this, 10, 10, 100, 20, 16384, kLevel, 2));
    controls.push_back(cutoff = new TestSlider(this, 10, 40, 100, 20, 16384, kCutoff, 2));
    controls.push_back(unbound = new TestSlider(this, 10, 70, 60, 18, 100, -1, 3));
    controls.push_back(undeclared = new TestSlider(this, 10, 100, 60, 18, 100, kUndeclared, 3));
    if (gListenerOrder == ListenerOrder::ViewAfterControls) {
        // Disposing first matters: makeListener overwrites eventListener, and the earlier listener
        // would stay registered with no pointer left to release it.
        AUListenerDispose(eventListener);
        eventListener = nullptr;
        makeListener();
    }
    updateDisplays();
    return noErr;
}

void TBTestView::AddListenerEvents() {
    ++listenerEventsAdded;
    AudioUnitEvent e{};
    e.mEventType = kAudioUnitEvent_PropertyChange;
    e.mArgument.mProperty = {GetEditAudioUnit(), kTestDisplayProperty, kAudioUnitScope_Global, 0};
    AUEventListenerAddEventType(eventListener, this, &e);
}

void TBTestView::handleControlValueChange(TBControl* control, long value) {
    ++valueChanges;
    TBEditor::handleControlValueChange(control, value);
}

void TBTestView::HandleParameterChange(AudioUnitParameter p, UInt64 hostTime, float value) {
    ++parameterChanges;
    TBEditor::HandleParameterChange(p, hostTime, value);
}

void TBTestView::HandlePropertyChange(AudioUnitProperty) { ++propertyChanges; }

ComponentHandle::ComponentHandle(ComponentRoutine entry, OSType type, OSType subtype) {
    record.abiVersion = kTamblorAUABIVersion;
    record.entry = entry;
    record.desc = {type, subtype, fourcc("TMBR"), 0, 0};
    // The record is filled in before the open call, which receives its address as the instance.
    // The handle must therefore stay in place while open.
    ComponentOpenParams p{&record};
    openResult = CallComponentDispatch(&record, kComponentOpenSelect, &p, sizeof p);
}

ComponentHandle::~ComponentHandle() {
    // Close is sent only to a component whose open succeeded.
    if (openResult == noErr) CallComponentDispatch(&record, kComponentCloseSelect, nullptr, 0);
}
