#pragma once
// The record a spectral view fills from its unit and TBSpect draws and edits.
#include <Carbon/MacBase.h>

struct SpectGroup {
    SInt32 bins;
    SInt32 channels;
    SInt32 spectrumCount;
    float spectrumTopDb;
    float spectrumBottomDb;
    float curveTopDb;
    float curveBottomDb;
    SInt32 curveKind;
    SInt32 edited;
    float* inputSpectrumL;
    float* inputSpectrumR;
    float* outputSpectrumL;
    float* outputSpectrumR;
    float* curveL;
    float* curveR;
    float* referenceCurveL;
    float* referenceCurveR;
    float curveScale;
    float* binWeights;
    float factorL;
    float factorR;
    SInt32 binOffset;
    SInt32 logFrequency;
    float sampleRate;
    bool valid;
};
