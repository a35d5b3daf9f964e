#pragma once
// The AudioUnit side of the short-time Fourier engine: one or two channels processed in place,
// a hook per hop (processSpect) and a display refresh (updateGUIData) announced as property 64000.
#include <AUEffectBase.h>

#include "HalvikIds.h"
#include "SpectEngine.h"

class Spect : public AUEffectBase, protected SpectEngine::Client {
public:
    explicit Spect(ComponentInstance inInstance);
    ~Spect() override;

    ComponentResult Initialize() override;
    void Cleanup() override;
    ComponentResult Reset(AudioUnitScope inScope, AudioUnitElement inElement) override;
    ComponentResult GetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                    UInt32& outDataSize, Boolean& outWritable) override;
    ComponentResult GetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                void* outData) override;
    ComponentResult SetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                const void* inData, UInt32 inDataSize) override;
    ComponentResult GetParameterInfo(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                                     AudioUnitParameterInfo& outParameterInfo) override;
    Float64 GetLatency() override;
    Float64 GetTailTime() override { return 0.0; }
    bool SupportsTail() override { return true; }
    UInt32 SupportedNumChannels(const AUChannelInfo** outInfo) override;
    ComponentResult ChangeStreamFormat(AudioUnitScope inScope, AudioUnitElement inElement,
                                       const CAStreamBasicDescription& inPrevFormat,
                                       const CAStreamBasicDescription& inNewFormat) override;
    ComponentResult ProcessBufferLists(AudioUnitRenderActionFlags& ioActionFlags, const AudioBufferList& inBuffer,
                                       AudioBufferList& outBuffer, UInt32 inFramesToProcess) override;

    // Once per hop on the render thread, with both channels' spectra analysed. Passes them through.
    void processSpect() override;
    // Refreshes what the view reads; nothing here.
    virtual void updateGUIData() {}

    const SpectEngine& spectEngine() const { return engine; }

protected:
    SpectEngine engine;
    AUChannelInfo channelInfo[2] = {{1, 1}, {2, 2}};
};
