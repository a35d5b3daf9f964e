#pragma once
// Short-time Fourier engine of the VST spectral effects: 1024-point Hamming-windowed frames every 128
// samples, a per-hop hook in which the subclass rewrites the packed spectra, overlap-add resynthesis, peak
// meters, a bypass path and an optional automatic gain. Never used alone: a subclass supplies processSpect
// and raises `constructed` when it is ready.
//
// Packed spectrum (every spectrum array here): N floats per channel, element k (k = 0..N/2) the real part of
// bin k, element N - k (k = 1..N/2-1) its imaginary part; values are twice the DFT of the windowed frame.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>

#include "HostThreads.h"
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

    // Clears the peaks at once and the signal at the start of the next block.
    void suspend() override;
    void resume() override;
    // Both bring the engine up to date with what the host set since the last block (takeChanges), also for a
    // block of no frames, then run the sample loop.
    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    void process(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    VstInt32 getProgram() override { return tamblor::hostthreads::load(curProgram); }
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

    // The engine's start of a block, on the audio thread (or wherever no audio runs): a suspended signal is
    // cleared, and every event the host's calls posted since the last block is applied in order, with the
    // program records locked. When the interface side holds the lock the events wait for the next block.
    void takeChanges();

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
    int8_t bypass = 0;  // read and written whole (hostthreads::load/store): any thread may switch it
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
    // ---- The model and the engine (see HostThreads.h)
    //
    // A host calls from two threads at once. What it reads back (parameter values, texts, program records,
    // chunks) is the subclass's model, answered at once on any thread. What the audio path reads (mapped
    // coefficients, tables, the curves in use, the signal) is the engine, which only the audio thread touches:
    // each host call that changes it posts an event, and takeChanges applies the events in the order they were
    // posted, at the start of the next block, through the same code a call once ran directly. A one-thread
    // host's calls all land between blocks, so its engine is at each block exactly as it was.
    struct HostEvent {
        uint64_t stamp;  // the order of posting, shared with the model's stamps
        int32_t kind;    // the subclass's
        int32_t index;
        float value;
    };
    // The stamp of the next event, taken before the model records what the event changes, so the engine can
    // tell which of the model's values it has caught up with.
    uint64_t nextStamp() { return stampCounter.fetch_add(1, std::memory_order_relaxed) + 1; }
    uint64_t lastStamp() const { return stampCounter.load(std::memory_order_relaxed); }
    // Posts an event stamped `stamp`; a full queue drops it and the engine then rebuilds from the model.
    void post(uint64_t stamp, int32_t kind, int32_t index, float value) {
        events.push(HostEvent{stamp, kind, index, value});
    }
    uint64_t post(int32_t kind, int32_t index, float value) {
        const uint64_t s = nextStamp();
        post(s, kind, index, value);
        return s;
    }

    // The subclass's side of takeChanges, all with programLock held: something to do without an event (an
    // edit made in place), the records read before the events (the curves in use taken afresh), each event,
    // the model taken whole after events were lost, and the end.
    virtual bool changesWaiting() { return false; }
    virtual void beginChanges() {}
    virtual void applyEvent(const HostEvent&) {}
    virtual void rebuildFromModel() {}
    virtual void endChanges() {}
    // After each block: what the engine moved that the model shows.
    virtual void publish() {}
    // The stamp of the last event applied: the model's values stamped up to it are what the engine holds.
    uint64_t appliedStamp = 0;

    // Guards the subclass's program records: the interface side locks it for a whole record or name (a chunk,
    // a curve); the engine only tries it. Single values in the records are read and written whole instead.
    tamblor::hostthreads::SpinLock programLock;

    // When each curve of each program record was last written by the interface side (a chunk, a curve item),
    // in stamps. The engine writes a curve it computed for an event into the model only when the interface has
    // not written it since the event was posted: a later write of the host has the last word. Both under
    // programLock.
    void allocateCurveStamps(int32_t curvesPerProgram);
    void stampCurve(int32_t program, int32_t curve) {
        curveStamps[size_t(program) * size_t(stampedCurves) + size_t(curve)] = lastStamp();
    }
    bool curveWritable(int32_t program, int32_t curve, uint64_t eventStamp) const {
        return curveStamps[size_t(program) * size_t(stampedCurves) + size_t(curve)] < eventStamp;
    }

    // Writes the name a host shows for `program` (32 bytes) from its record's name field, `stored`, which is
    // `storedBytes` long and may lack its terminator; the field is read whole under programLock.
    void showProgramName(char* name, VstInt32 program, const char* stored, size_t storedBytes);

    // A value the model shows and the engine also moves (a position an LFO moves, a gain the auto-gain
    // adapts, a pass that ends by itself). The interface side sets it with the stamp of the event it posts; the
    // engine publishes its own value only over one it has caught up with, so an older engine value never
    // replaces what a host has just set.
    class Shown {
    public:
        explicit Shown(float v = 0.0f) : cell(pack(0, v)) {}
        float get() const { return unpackValue(cell.load(std::memory_order_relaxed)); }
        void set(float v, uint64_t stamp) { cell.store(pack(uint32_t(stamp), v), std::memory_order_relaxed); }
        void publish(float v, uint64_t applied) {
            uint64_t now = cell.load(std::memory_order_relaxed);
            // Stamps compare by their low words, which the engine renews long before they could wrap.
            for (;;) {
                const int32_t ahead = int32_t(uint32_t(now >> 32) - uint32_t(applied));
                if (ahead > 0 || (uint32_t(now) == uint32_t(pack(0, v)) && ahead > -(1 << 30))) return;
                if (cell.compare_exchange_weak(now, pack(uint32_t(applied), v), std::memory_order_relaxed)) return;
            }
        }

    private:
        static uint64_t pack(uint32_t stamp, float v) {
            uint32_t bits;
            std::memcpy(&bits, &v, 4);
            return uint64_t(stamp) << 32 | bits;
        }
        static float unpackValue(uint64_t c) {
            const uint32_t bits = uint32_t(c);
            float v;
            std::memcpy(&v, &bits, 4);
            return v;
        }
        std::atomic<uint64_t> cell;
    };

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
    // first copied into `copies` by `copy` (with programLock held) so the host reads a stable copy. `copies`
    // holds one record more than there are programs: a bank's trailer goes into the start of the last.
    template <class Record, class Copy>
    VstInt32 chunkOfPrograms(const Record* programs, Record* copies, void** data, bool isPreset, Copy copy) {
        if (!data) return 0;
        const int32_t current = getProgram();
        const int32_t first = isPreset ? current : 0, count = isPreset ? 1 : numPrograms;
        for (int32_t p = first; p < first + count; ++p) copy(copies[p], programs[p]);
        *data = copies + first;
        if (isPreset || !bankHasTrailer() || current < 0 || current >= numPrograms)
            return VstInt32(sizeof(Record)) * count;
        const uint8_t trailer[kBankTrailerBytes] = {'c', 'u', 'r', uint8_t(current)};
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

    // suspend's zeroing of the signal, done at the start of the next block.
    void clearSignal();

    tamblor::hostthreads::EventQueue<HostEvent, 1024> events;
    std::atomic<uint64_t> stampCounter{0};
    // An event taken out of the queue while programLock was held elsewhere: the first of the next block.
    HostEvent carried{};
    bool carrying = false;
    std::atomic<bool> suspendPending{false};
    std::unique_ptr<uint64_t[]> curveStamps;
    int32_t stampedCurves = 0;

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
