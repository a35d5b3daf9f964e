/*
 * Joins the AudioUnit plumbing inherited from Spect to one HalvikCore that does the compander's
 * arithmetic. Spect's render path passes the unit itself to the engine and calls updateGUIData
 * when a display is due; overriding that hook and processSpect puts the compander in the path.
 * Parameter values are gathered as one halvik::Values array, and the core answers with a number of
 * display announcements.
 */
#pragma once
// The spectral compander AudioUnit: the compander core on the Spect engine, its parameters,
// custom properties for the view, the tweak curves in the saved state, and factory presets.
#include "HalvikCore.h"
#include "Spect.h"

class Halvik : public Spect {
public:
    static constexpr UInt32 kSpectrumBytes = sizeof(float) * SpectEngine::kFrameSize;
    static constexpr UInt32 kCurveBytes = static_cast<UInt32>(halvik::kCurveBytes);

    explicit Halvik(ComponentInstance inInstance);
    ~Halvik() override;

    // Major, minor and bug-fix numbers take 16, 8 and 8 bits, so 0x00010300 is 1.3.0.
    ComponentResult Version() override { return 0x00010300; }
    ComponentResult Initialize() override;
    void Cleanup() override;
    ComponentResult GetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                    UInt32& outDataSize, Boolean& outWritable) override;
    ComponentResult GetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                void* outData) override;
    ComponentResult SetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                const void* inData, UInt32 inDataSize) override;
    using Spect::SetParameter;
    // This override hides the inherited SetParameter overloads, hence the using-declaration;
    // without it a two-argument call on this class would not compile.
    ComponentResult SetParameter(AudioUnitParameterID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                 AudioUnitParameterValue inValue, UInt32 inBufferOffsetInFrames) override;
    ComponentResult GetParameterInfo(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                                     AudioUnitParameterInfo& outParameterInfo) override;
    ComponentResult SaveState(CFPropertyListRef* outData) override;
    ComponentResult RestoreState(CFPropertyListRef inData) override;
    ComponentResult GetPresets(CFArrayRef* outData) const override;
    OSStatus NewFactoryPresetSet(const AUPreset& inNewFactoryPreset) override;
    int GetNumCustomUIComponents() override { return 1; }
    void GetUIComponentDescs(ComponentDescription* inDescArray) override;

    void processSpect() override;
    void updateGUIData() override;

    const halvik::HalvikCore& core() const { return core_; }

private:
    halvik::Values values() const;
    void parameterUpdate();
    void announce(int count);

    // Members are built after the base class and destroyed before it, so an engine owned by Spect
    // outlives the reference the core keeps.
    halvik::HalvikCore core_;
};
