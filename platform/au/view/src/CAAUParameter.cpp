// A unit's parameter with its info.
#include <CAAUParameter.h>

#include <cmath>

// readInfo is not needed here: the member defaults already give zero info and an invalid
// parameter.
CAAUParameter::CAAUParameter() {
    mAudioUnit = nullptr;
    mParameterID = 0;
    mScope = kAudioUnitScope_Global;
    mElement = 0;
}

CAAUParameter::CAAUParameter(AudioUnit inAudioUnit, AudioUnitParameterID inParameterID, AudioUnitScope inScope,
                             AudioUnitElement inElement) {
    mAudioUnit = inAudioUnit;
    mParameterID = inParameterID;
    mScope = inScope;
    mElement = inElement;
    readInfo();
}

// The info is read again from the unit rather than copied, so each copy costs a property call and
// reflects the unit's answer at that moment.
CAAUParameter::CAAUParameter(const CAAUParameter& other) : AudioUnitParameter(other) { readInfo(); }

CAAUParameter& CAAUParameter::operator=(const CAAUParameter& other) {
    if (this == &other) return *this;
    releaseInfo();
    // The base part must be copied before readInfo, which queries the unit and parameter ID stored
    // there.
    static_cast<AudioUnitParameter&>(*this) = other;
    readInfo();
    return *this;
}

CAAUParameter::~CAAUParameter() { releaseInfo(); }

void CAAUParameter::readInfo() {
    mParamInfo = AudioUnitParameterInfo{};
    mValid = false;
    if (!mAudioUnit) return;
    AudioUnitParameterInfo info{};
    UInt32 size = sizeof info;
    // The parameter ID goes in the element position, so mElement plays no part in whether the
    // parameter is valid. A reply of another size is treated as undeclared.
    if (AudioUnitGetProperty(mAudioUnit, kAudioUnitProperty_ParameterInfo, mScope, mParameterID, &info, &size) !=
            noErr ||
        size != sizeof info)
        return;
    // the strings stay the unit's: the info is kept as a plain copy
    mParamInfo = info;
    mValid = true;
}

void CAAUParameter::releaseInfo() {
    mParamInfo = AudioUnitParameterInfo{};
    mValid = false;
}

Float32 CAAUParameter::GetValue() const {
    // A result of 0 can be a real value or a failed read; IsValid only rules out an undeclared
    // parameter.
    if (!mValid) return 0;
    AudioUnitParameterValue v = 0;
    if (AudioUnitGetParameter(mAudioUnit, mParameterID, mScope, mElement, &v) != noErr) return 0;
    return v;
}

OSStatus CAAUParameter::SetValue(AUParameterListenerRef inListener, void* inObject, Float32 inValue) const {
    // Only NaN is refused here. Values outside the parameter's range, infinities included, go on
    // to AUParameterSet unclamped.
    if (!mValid || std::isnan(inValue)) return kAudioUnitErr_InvalidParameter;
    return AUParameterSet(inListener, inObject, this, inValue, 0);
}
