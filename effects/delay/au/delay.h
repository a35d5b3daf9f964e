/*
 * Declares the unit that owns one DelayEngine and forwards the host's initialize, reset, render
 * and cleanup calls to it. Initialize has to succeed before Reset is accepted, and Cleanup gives
 * the engine's memory back.
 */
#pragma once
// The modulated delay AudioUnit: parameters, channel configurations, factory presets and the
// channel-count property its view reads.
#include <AUEffectBase.h>

#include "DelayEngine.h"
#include "DelayParams.h"
#include "DelayUnit.h"

class delay : public DelayUnit<AUEffectBase> {
public:
    explicit delay(ComponentInstance inComponentInstance);

    ComponentResult Initialize() override;
    void Cleanup() override;
    ComponentResult Reset(AudioUnitScope inScope, AudioUnitElement inElement) override;
    ComponentResult GetPresets(CFArrayRef* outData) const override;
    OSStatus NewFactoryPresetSet(const AUPreset& inNewFactoryPreset) override;
    void GetUIComponentDescs(ComponentDescription* inDescArray) override;
    ComponentResult ProcessBufferLists(AudioUnitRenderActionFlags& ioActionFlags, const AudioBufferList& inBuffer,
                                       AudioBufferList& outBuffer, UInt32 inFramesToProcess) override;

    dly::DelayEngine& engine() { return engine_; }

private:
    // Lives as long as the unit, but holds its audio memory only from Initialize until Cleanup.
    dly::DelayEngine engine_;
};
