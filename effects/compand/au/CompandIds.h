#pragma once
// What the compander unit and its view share: parameter ids, custom property ids and the display
// record the view reads for its meters.
#include <AudioUnit/AudioUnit.h>

#include "CompandParams.h"

namespace compand {

// As the parameter table places them.
enum Param : AudioUnitParameterID {
    kRatio = compandparams::kParams[compandparams::kRatio].auId,
    kThreshold = compandparams::kParams[compandparams::kThreshold].auId,
    kAttack = compandparams::kParams[compandparams::kAttack].auId,
    kRelease = compandparams::kParams[compandparams::kRelease].auId,
    kMakeupGain = compandparams::kParams[compandparams::kMakeupGain].auId,
    kSoftKnee = compandparams::kParams[compandparams::kSoftKnee].auId,
    kStereoLinked = compandparams::kParams[compandparams::kStereoLinked].auId,
    kRmsOrPeak = compandparams::kParams[compandparams::kRmsOrPeak].auId,
    kAnalysisWindow = compandparams::kParams[compandparams::kAnalysisWindow].auId,
    kNumParams = compandparams::auParamCount(),
};

enum Property : AudioUnitPropertyID {
    kDisplayProperty = 64000,       // DisplayRecord, read-only
    kResetRMSProperty = 64001,      // one byte, accepted and ignored
    kResetPeakProperty = 64002,     // one byte, accepted and ignored
    kChannelCountProperty = 64003,  // UInt32, read-only
};

// Property 64000, native byte order. In mono both peak fields of a pair carry the one channel and
// the right gain stays 1.
struct DisplayRecord {
    Float32 inPeakL;
    Float32 inPeakR;
    Float32 gainL;
    Float32 gainR;
    Float32 outPeakL;
    Float32 outPeakR;
    SInt32 channels;
    Float32 sampleRate;
    UInt8 newData;
    UInt8 padding[3];
};
static_assert(sizeof(DisplayRecord) == 36, "the display record is 36 bytes");

}  // namespace compand
