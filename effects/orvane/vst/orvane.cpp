#include "orvane.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kNameChars = 23;  // what a host's 24-byte name buffer holds

void copyText(char* dst, const char* src, size_t chars)
{
    std::strncpy(dst, src, chars);
    dst[chars] = 0;
}

}  // namespace

orvane::orvane(audioMasterCallback audioMaster) : AudioEffectX(audioMaster, 1, kNumParams)
{
    setNumInputs(2);
    setNumOutputs(2);
    setUniqueID(('+' << 24) | ('o' << 16) | ('z' << 8) | 'r');
    canProcessReplacing();
    std::strcpy(programName, "Default");
}

orvane::~orvane() = default;

void orvane::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames)
{
    if (sampleFrames < 0 || !inputs || !outputs) return;
    const uint32_t n = uint32_t(sampleFrames);
    analysis.measureBlock(inputs[0], inputs[1], n,
                          analysis.decayFor(n, double(getSampleRate()), &OrvaneAnalysis::effectDecay), outputs[0],
                          outputs[1]);
}

void orvane::setParameter(VstInt32 index, float value)
{
    if (index != kDisplay) return;
    double x = double(value);
    if (!(x > 0.0)) x = 0.0;
    if (x > 1.0) x = 1.0;
    // A value read back from getParameter lands on the count it came from: the quotient of the
    // count by 502 can fall a hair under it in single precision.
    displaySamples = int32_t(x * (kMaxSamples - kMinSamples) + 1e-4) + kMinSamples;
}

float orvane::getParameter(VstInt32 index)
{
    if (index != kDisplay) return -1.f;
    return float(displaySamples - kMinSamples) / float(kMaxSamples - kMinSamples);
}

void orvane::getParameterName(VstInt32 index, char* text)
{
    std::strcpy(text, index == kDisplay ? "display" : "ERROR");
}

void orvane::getParameterLabel(VstInt32 index, char* text)
{
    std::strcpy(text, index == kDisplay ? "samples" : "ERROR");
}

void orvane::getParameterDisplay(VstInt32 index, char* text)
{
    if (index == kDisplay) int2string(displaySamples, text, kNameChars);
    else std::strcpy(text, "ERROR");
}

void orvane::setProgramName(char* name)
{
    copyText(programName, name ? name : "", sizeof programName - 1);
}

void orvane::getProgramName(char* name)
{
    copyText(name, programName, kNameChars);
}

bool orvane::getEffectName(char* name)
{
    std::strcpy(name, "+orvane");
    return true;
}

bool orvane::getVendorString(char* text)
{
    std::strcpy(text, "Tamblor");
    return true;
}

bool orvane::getProductString(char* text)
{
    std::strcpy(text, "+orvane");
    return true;
}

void orvane::getBitLevels(float* left, float* right) const
{
    analysis.settleLevels();
    std::memcpy(left, analysis.bitLevelsL, sizeof analysis.bitLevelsL);
    std::memcpy(right, analysis.bitLevelsR, sizeof analysis.bitLevelsR);
}

float orvane::getPeak(int channel) const
{
    return channel == 0 ? analysis.peakL : channel == 1 ? analysis.peakR : 0.f;
}
