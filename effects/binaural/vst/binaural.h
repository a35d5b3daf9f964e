#pragma once
// The binaural filter: a mono input placed round the listener's head by a pair of head-related impulse
// responses, at an angle set directly or run through an eight-point envelope by an LFO.
#include <cstdint>

#include "HostThreads.h"
#include "HrirTable.h"
#include "audioeffectx.h"
#include "vdsp.h"

// One program of the bank: 30 four-byte words, the parameter values as the host sets them. A set that
// stops the LFO or moves the angle as a side effect writes those words too, so the record always holds what
// plays when the program is applied again.
struct BinauralProgram {
    float azimuth;        // word 0
    float lfoSync;        // word 1
    float lfoDivide;      // word 2
    float filterSet;      // word 3
    float lfoSpeed;       // word 4
    float lfoPosition;    // word 5
    float gain;           // word 6
    float pointTime[8];   // words 7..14
    float pointValue[8];  // words 15..22
    float angle;          // word 23: the angle in degrees where the LFO stands, kept exactly
    char name[24];        // words 24..29
};
static_assert(sizeof(BinauralProgram) == 120);

class binaural : public AudioEffectX {
public:
    static constexpr int kNumPrograms = 8;
    static constexpr int kNumParams = 25;
    static constexpr int kBlockSize = 128;
    static constexpr int kFFTSize = 256;
    static constexpr int kFFTLog2 = 8;

    // Parameter indices (0 and 1 carry no control).
    enum {
        kGain = 2,
        kAngle,
        kLfoTempo,
        kLfoDivide,
        kFilterNumber,
        kLfoSpeed,
        kLfoPosition,
        kPointValue1,      // 9..16
        kPointTime1 = 17,  // 17..24
        kPointTime8 = 24,
    };

    // Throws std::bad_alloc when the engine cannot be set up, so no half-built effect reaches a host.
    explicit binaural(audioMasterCallback audioMaster);
    ~binaural() override;

    void suspend() override;
    void resume() override;
    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    void process(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    void setProgram(VstInt32 program) override;
    VstInt32 getProgram() override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    void getParameterLabel(VstInt32 index, char* label) override;
    void getParameterDisplay(VstInt32 index, char* text) override;
    void getParameterName(VstInt32 index, char* text) override;
    float getVu() override;
    bool setBypass(bool onOff) override;
    VstInt32 processEvents(VstEvents* events) override;
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override;
    VstInt32 canDo(char* text) override;
    VstInt32 getChunk(void** data, bool isPreset) override;
    VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) override;
    bool beginSetProgram() override;
    bool endSetProgram() override;

    // Chunk sizes: one program record, or the bank followed by the current program's index.
    static constexpr VstInt32 kProgramChunkBytes = VstInt32(sizeof(BinauralProgram));
    static constexpr VstInt32 kBankChunkBytes = kNumPrograms * kProgramChunkBytes + 4;

    // 0 the input peak, 1 the left output peak, 2 the right output peak.
    float getMeterLevel(int which) const;

    // The engine.
    bool initDSP();
    void processSamples(float** inputs, float** outputs, int frames, bool replace);
    void updatePosition();
    void processBlockCrossfade();
    void interpolateImpulseResponses(float angle, float* left, float* right);

    // Parameter and envelope state. The editor and the RTAS shell read and write these directly. The parameter
    // calls and each block's LFO step change them with the state held (see request), each word written
    // whole, so that the values a host reads back and the meters can be read on any thread.
    float hostTempo = 0;  // beats per minute
    BinauralProgram* programs = nullptr;
    int32_t filterSet = 0;
    float azimuth = 0;  // degrees, positive to the right
    float lfoSync = 0;
    float lfoPosition = 0;
    float lfoSpeed = 0;
    int32_t lfoDivide = 1;
    bool bypass = false;
    float pointTime[8] = {};
    float pointValue[8] = {};
    float positionStep[8] = {};
    float angleRate[8] = {};
    int16_t segmentFrom = 0, segmentTo = 0;
    float gain = 1;

    // Engine state. Spectra are kept half-complex: [0] DC, [1..N/2-1] real parts, [N/2] Nyquist,
    // [N-k] the imaginary part of bin k.
    int32_t halfSize = kFFTSize / 2;
    float* inputSpectrum = nullptr;
    float* filterSpectrum[4] = {};  // A-left, A-right, B-left, B-right
    float* displayLeft = nullptr;
    float* displayRight = nullptr;
    HrirTable* currentTable = nullptr;
    FFTSetup fftSetup = nullptr;
    float* splitReal = nullptr;
    float* splitImag = nullptr;
    float renderAngle = 0;  // 0..360, slewed towards the azimuth
    bool writeSlotA = true;
    float vu = 0;
    float inputPeak = 0, leftPeak = 0, rightPeak = 0;
    float crossfade = 0;
    float crossfadeStep = 0;
    float crossfadeIncrement = 1.0f / kBlockSize;
    float* inputBlock = nullptr;
    float* outputLeft = nullptr;
    float* outputRight = nullptr;
    float* convolved[4] = {};  // A-right, A-left, B-right, B-left
    float* tail[4] = {};       // A-left, A-right, B-left, B-right
    HrirTable tableOne, tableTwo;
    float inputScale = 2.0f / kFFTSize;
    int32_t blockFill = 0;
    int32_t fftSize = kFFTSize, fftLog2 = kFFTLog2, blockSize = kBlockSize;

private:
    // A call that changes the state, queued in the order the host made it.
    struct Request {
        enum Kind : uint8_t { kSet, kProgram, kBeginProgram, kEndProgram } kind;
        VstInt32 index;
        float value;
    };
    void request(const Request& r);
    void serveRequests();
    void takeRequests(int limit = kRequestQueue);
    void carryOut(const Request& r);
    void holdState();
    void releaseState();
    void doSetParameter(VstInt32 index, float x);
    void doSetProgram(VstInt32 program);
    void doBeginSetProgram();
    bool doEndSetProgram();
    void moveLfo();

    void applyParameter(VstInt32 index, float x);
    void applyProgram(const BinauralProgram& saved);
    void keepAngle(BinauralProgram& p) const;
    float storedPosition() const;
    void keepPending();
    void freeDSP();
    void deriveAngle();
    void recomputeRates();
    void queryHostTempo();
    void splitToHalfComplex(const float* re, const float* im, float* spectrum);
    const float* entrySpectrum(const HrirTable* table, int entry, bool nearEar) const;

    // The input and filter spectra again as split rows (N/2 real parts, then N/2 imaginary parts, the
    // Nyquist value in the first imaginary word), for the products.
    float* inputSplit = nullptr;
    float* filterSplit[4] = {};
    // The transforms of every table response cut to 128 taps, in split rows, computed at set-up: the
    // transform is linear, so interpolating these gives the transform of the interpolated response.
    float* tableSpectra = nullptr;  // kHrirResponses rows of N floats

    // Inside a host's program bracket, parameter writes only fill a copy of the current program's record;
    // the bracket's end applies it in the program's own order.
    bool settingProgram = false;
    int pendingProgram = -1;  // the program the copy belongs to, -1 while nothing was written
    BinauralProgram pending{};
    unsigned char chunkBuffer[kBankChunkBytes] = {};

    // What the host asks, from any thread; taken by whichever thread holds the state (see request).
    tamblor::hostthreads::SpinLock stateLock;
    static constexpr int kRequestQueue = 256, kRequestsPerBlock = kRequestQueue;
    tamblor::hostthreads::EventQueue<Request, kRequestQueue> requests;
    std::atomic<bool> requestsWaiting{false};
    // Requests that found the queue full: each parameter's latest value, and marks for them, for the latest
    // program and for a bracket's end.
    static constexpr int kOverflowProgram = 0, kOverflowEnd = 1;
    float overflowValue[kNumParams] = {};
    VstInt32 overflowProgram = 0;
    tamblor::hostthreads::ChangedSet overflowed;
    bool programApplied = false;  // what the last bracket's end gave

    // What the audio path plays from, taken from the state at the start of each block.
    float playAzimuth = 0;
    float playGain = 1;
};
