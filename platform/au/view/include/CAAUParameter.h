#pragma once
// One parameter of a unit, with its info read once when it is made.
#include <AudioToolbox/AudioToolbox.h>
#include <AudioUnit/AudioUnit.h>

class CAAUParameter : public AudioUnitParameter {
public:
    // No unit: never valid, reads 0, writes nothing.
    CAAUParameter();
    CAAUParameter(AudioUnit inAudioUnit, AudioUnitParameterID inParameterID, AudioUnitScope inScope,
                  AudioUnitElement inElement);
    CAAUParameter(const CAAUParameter& other);
    CAAUParameter& operator=(const CAAUParameter& other);
    ~CAAUParameter();

    // The unit's info for the parameter; all zero when the unit does not declare it.
    const AudioUnitParameterInfo& ParamInfo() const { return mParamInfo; }
    // True when a unit declares the parameter.
    bool IsValid() const { return mValid; }
    // The current value, 0 when it cannot be read.
    Float32 GetValue() const;
    // Sets the value through AUParameterSet (listeners other than the sender's are told).
    // A parameter that is not valid, or a value that is not a number, is refused with
    // kAudioUnitErr_InvalidParameter and nothing is written.
    OSStatus SetValue(AUParameterListenerRef inListener, void* inObject, Float32 inValue) const;

private:
    void readInfo();
    void releaseInfo();
    AudioUnitParameterInfo mParamInfo{};
    bool mValid = false;
};
