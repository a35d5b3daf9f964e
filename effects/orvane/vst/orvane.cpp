/*
 * Passes stereo audio through the analysis and answers the host's and the editor's questions about
 * it. The audio thread feeds blocks in through processReplacing, and the editor reads the results
 * back through getBitLevels and getPeak. The one real parameter is kept as a sample count and
 * converted to and from the host's 0 to 1 value at the edges.
 */
#include "orvane.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "HostThreads.h"

using namespace orvane_params;
using tamblor::hostthreads::load;
using tamblor::hostthreads::store;

namespace {

constexpr int kNameChars = 23;  // what a host's 24-byte name buffer holds

// Writes chars + 1 bytes, because strncpy pads short text with zeros and the terminator follows:
// 23 characters fill a 24-byte buffer.
void copyText(char* dst, const char* src, size_t chars) {
    std::strncpy(dst, src, chars);
    dst[chars] = 0;
}

}  // namespace

orvane::orvane(audioMasterCallback audioMaster) : AudioEffectX(audioMaster, 1, kNumParams) {
    setNumInputs(2);
    setNumOutputs(2);
    setUniqueID(('+' << 24) | ('o' << 16) | ('z' << 8) | 'r');
    canProcessReplacing();
    std::strcpy(programName, "Default");
}

orvane::~orvane() = default;

void orvane::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) {
    // A negative count must be turned away before the cast, where -1 would become 4294967295
    // frames.
    if (sampleFrames < 0 || !inputs || !outputs) return;
    const uint32_t n = uint32_t(sampleFrames);
    analysis.measureBlock(inputs[0], inputs[1], n,
                          analysis.decayFor(n, double(getSampleRate()), &OrvaneAnalysis::effectDecay), outputs[0],
                          outputs[1]);
}

void orvane::setParameter(VstInt32 index, float value) {
    if (index != kDisplay) return;
    double x = double(value);
    // The negated test also catches a not-a-number, which becomes 0; 1.5 is cut to 1.
    if (!(x > 0.0)) x = 0.0;
    if (x > 1.0) x = 1.0;
    store(displaySamples, vstSamples(x));
}

float orvane::getParameter(VstInt32 index) {
    if (index != kDisplay) return kVstEmptySlot.value;
    return vstValue(load(displaySamples));
}

void orvane::getParameterName(VstInt32 index, char* text) {
    std::strcpy(text, index == kDisplay ? kSamples.caption : kVstEmptySlot.text);
}

void orvane::getParameterLabel(VstInt32 index, char* text) {
    std::strcpy(text, index == kDisplay ? kSamples.unitText : kVstEmptySlot.text);
}

void orvane::getParameterDisplay(VstInt32 index, char* text) {
    if (index != kDisplay)
        std::strcpy(text, kVstEmptySlot.text);
    else if (kSamples.vst.display == VstDisplay::whole)
        int2string(load(displaySamples), text, kNameChars);
    else
        float2string(float(load(displaySamples)), text, kNameChars);
}

void orvane::setProgramName(char* name) { copyText(programName, name ? name : "", sizeof programName - 1); }

void orvane::getProgramName(char* name) { copyText(name, programName, kNameChars); }

bool orvane::getEffectName(char* name) {
    std::strcpy(name, "+orvane");
    return true;
}

bool orvane::getVendorString(char* text) {
    std::strcpy(text, "Tamblor");
    return true;
}

bool orvane::getProductString(char* text) {
    std::strcpy(text, "+orvane");
    return true;
}

// Levels are settled before copying. Each destination must have room for the whole matching
// analysis array.
void orvane::getBitLevels(float* left, float* right) const {
    analysis.settleLevels();
    std::memcpy(left, analysis.bitLevelsL, sizeof analysis.bitLevelsL);
    std::memcpy(right, analysis.bitLevelsR, sizeof analysis.bitLevelsR);
}

float orvane::getPeak(int channel) const { return channel == 0 ? analysis.peakL : channel == 1 ? analysis.peakR : 0.f; }
