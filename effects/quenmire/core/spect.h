#pragma once
// Short-time Fourier engine of the VST spectral effects: 1024-point Hamming-windowed frames every 128
// samples, a per-hop hook in which the subclass rewrites the packed spectra, overlap-add resynthesis, peak
// meters, a bypass path and an optional automatic gain. Never used alone: a subclass supplies processSpect
// and raises `constructed` when it is ready.
//
// Packed spectrum (every spectrum array here): N floats per channel, element k (k = 0..N/2) the real part of
// bin k, element N - k (k = 1..N/2-1) its imaginary part; values are twice the DFT of the windowed frame.
#include <cstdint>
#include <cstring>
#include <memory>

#include "audioeffectx.h"
#include "vdsp.h"

class spect : public AudioEffectX {
public:
    static constexpr int32_t kFrameSize = 1024;
    static constexpr int32_t kHalfSize = kFrameSize / 2;
    static constexpr int32_t kLog2Size = 10;
    static constexpr int32_t kHop = 128;
    static constexpr int32_t kBins = kHalfSize + 1;
    static constexpr float kPeakDecay = 0.99112f;

    // windowMode 1 scales both windows by 1/sum, anything else by 2/sum. Throws std::bad_alloc when the
    // buffers or the transform cannot be set up.
    spect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams, VstInt32 numInputs,
          int8_t windowMode);
    ~spect() override;

    void suspend() override;
    void resume() override;
    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    void process(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    bool getInputProperties(VstInt32 index, VstPinProperties* properties) override;
    bool getOutputProperties(VstInt32 index, VstPinProperties* properties) override;
    bool setBypass(bool onOff) override;
    VstInt32 canDo(char* text) override;
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    void getParameterLabel(VstInt32 index, char* label) override;
    void getParameterDisplay(VstInt32 index, char* text) override;
    void getParameterName(VstInt32 index, char* text) override;

    // The sample loop: hop-sized pieces, a processBlock (or the bypass copy) at every hop boundary.
    virtual void processSamples(float** inputs, float** outputs, VstInt32 frames, bool replacing);
    // One hop: analysis, processSpect, resynthesis, auto-gain.
    virtual void processBlock();
    // The subclass's rule: reads inSpectrum, writes outSpectrum (left; right too when stereoMode is 1).
    // This one passes the spectra through.
    virtual void processSpect();

    // 0 the input peak, 1 the output peak.
    float getPeak(int index) const;

    // Brings the spectra shown up to date for the channels whose rule names gains (see spectrumGains): what
    // an editor calls before it draws them.
    void refreshShownSpectrum();

    // Read by subclasses and editors.
    int32_t sampleCount = 0;
    int32_t halfSize = kHalfSize, fftSize = kFrameSize, log2Size = kLog2Size;
    float* inSpectrum[2] = {};
    float* outSpectrum[2] = {};
    float* shownSpectrum[2] = {};
    // A rule that only scales each bin may name a channel's per-bin gains (bins 0..N/2) here instead of writing
    // its outSpectrum: the resynthesis reads inSpectrum times the gains (the same floats as the product written
    // out), and that channel's outSpectrum, the one shown, is written only by refreshShownSpectrum.
    const float* spectrumGains[2] = {};
    float invHop = 1.0f / kHop;
    // 1 both channels; 2 the left processed and also written to the right output; otherwise the left only
    // and the right output untouched. Stereo from the start: a VST host hands two outputs and expects both
    // written. The RTAS process sets it for its channel count.
    int32_t stereoMode = 1;
    int32_t sideChainOn = 0, sideChainReady = 0;
    int32_t displayFlag = 0;
    int32_t numInputs = 2, numOutputs = 2;
    int32_t logScale = 0;
    int32_t constructed = 0;
    int8_t windowMode = 0;
    int8_t bypass = 0;
    float paramA = 1.0f, paramB = 1.0f;
    float inPeak = 0, outPeak = 0;
    float inSum = 1e-9f, lastOutSum = 1e-9f, outSum = 1e-9f;
    char programName[32] = "Default";
    int32_t hop = kHop, hopPos = 0;
    float gain = 1.0f;
    int32_t autoGain = 0;

    const float* analysisWindow() const { return analysis; }
    // The synthesis window is the analysis window times this.
    float synthesisScale() const { return synthScale; }

protected:
    struct ControllerParameter {
        int controller;
        VstInt32 parameter;
    };
    // Control changes on any channel set the mapped parameters to data byte 2 / 128; other events and
    // controllers are ignored, and nothing happens before the subclass is ready. Answers 1.
    VstInt32 controllersToParameters(VstEvents* events, const ControllerParameter* map, int count);
    // Bank chunks of the subclasses' program records. A bank is every record in program order, then a trailer
    // of kBankTrailerBytes that names the program current when the bank was saved:
    //
    //   bytes 0..2   'c' 'u' 'r'
    //   byte 3       the current program's index, 0 .. number of programs - 1
    //
    // The trailer is shorter than the number of programs, so a reader that divides a bank evenly among its
    // programs (integer division) or reads programs x record bytes finds every record where it always was;
    // with fewer programs than that no trailer is written. A bank of exactly programs x record bytes (an
    // earlier build's, or one without a valid trailer) names no program: loading it selects program 0.
    static constexpr int32_t kBankTrailerBytes = 4;
    bool bankHasTrailer() const { return numPrograms > kBankTrailerBytes && numPrograms <= 256; }
    // The bytes of each record of a chunk of `size` bytes, when it is whole records of a size `isRecord`
    // accepts: one for a preset; one per program for a bank, then the trailer when this effect's banks have
    // one. Otherwise -1: a chunk cut short or run on is refused, not read at shifted offsets.
    template <class IsRecord>
    int64_t chunkRecordBytes(int64_t size, bool isPreset, IsRecord isRecord) const {
        const int64_t count = isPreset ? 1 : numPrograms;
        if (count <= 0) return -1;
        const int64_t withTrailer = isPreset || !bankHasTrailer() ? -1 : size - kBankTrailerBytes;
        for (const int64_t records : {size, withTrailer})
            if (records > 0 && records % count == 0 && isRecord(records / count)) return records / count;
        return -1;
    }
    // The program a bank of `size` bytes names: the index in its trailer when it has one that is whole and
    // in range, else -1 (the bank names none).
    int32_t bankProgram(const void* bank, int64_t size, int64_t recordSize) const {
        const int64_t records = recordSize * numPrograms;
        if (!bank || !bankHasTrailer() || size != records + kBankTrailerBytes) return -1;
        const auto* t = static_cast<const uint8_t*>(bank) + records;
        if (t[0] != 'c' || t[1] != 'u' || t[2] != 'r' || t[3] >= numPrograms) return -1;
        return t[3];
    }
    // A subclass's program records served as a chunk: the current record (a preset) or the bank, each record
    // first copied into `copies` so the host reads a stable copy. `copies` holds one record more than there
    // are programs: a bank's trailer goes into the start of the last.
    template <class Record>
    VstInt32 chunkOfPrograms(const Record* programs, Record* copies, void** data, bool isPreset) {
        if (!data) return 0;
        const int32_t first = isPreset ? curProgram : 0, count = isPreset ? 1 : numPrograms;
        for (int32_t p = first; p < first + count; ++p) copies[p] = programs[p];
        *data = copies + first;
        if (isPreset || !bankHasTrailer() || curProgram < 0 || curProgram >= numPrograms)
            return VstInt32(sizeof(Record)) * count;
        const uint8_t trailer[kBankTrailerBytes] = {'c', 'u', 'r', uint8_t(curProgram)};
        std::memcpy(static_cast<void*>(copies + count), trailer, sizeof trailer);
        return VstInt32(sizeof(Record)) * count + kBankTrailerBytes;
    }

private:
    // The first `channels` channels' windowing and transforms, either side of processSpect.
    void analyse(int channels);
    void synthesise(int channels);
    // A hop boundary under bypass, and the first one after it.
    void bypassHop(int channels);
    void leaveBypass(int channels);

    std::unique_ptr<float[]> storage;
    float* analysis = nullptr;
    // The synthesis window's factor over the analysis window, applied as the resynthesis reads the latter.
    float synthScale = 1.0f;
    // Each channel's frame being transformed, in time order.
    float* timeFrame[2] = {};
    // Rings of one frame each, advanced a hop at a time: the input history (the hop being filled takes the
    // oldest hop's place) and the overlap-add output (its current hop starts at olaStart).
    float* history[2] = {};
    float* olaOut[2] = {};
    int32_t historyStart = 0;
    int32_t olaStart = 0;
    // The last hop boundary took the bypass path.
    bool bypassed = false;
    FFTSetup fftSetup = nullptr;
};
