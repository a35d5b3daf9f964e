#pragma once
// The broadband compander: peak or 64-sample RMS detector, attack ramp and release envelope per
// channel, an 8192-entry gain table from threshold, ratio and soft knee, and the per-sample gain
// computer for mono, linked and unlinked stereo. Plain per-instance state: the per-sample path
// allocates, locks and calls nothing. Both compander builds drive one of these; what differs between
// them is set in Options.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "CompandParams.h"

// What differs between the two builds that carry the core.
struct CompandOptions {
    bool rebuildLimit = true;        // at most one rebuild of each kind per 100 ms
    float stereoLookupScale = 8191;  // the stereo paths' table lookup scale (the mono path uses 8191)
    // A knee change rebuilds from the threshold as last set; without this, from the threshold the last
    // rebuild rewrote.
    bool kneeTakesThresholdAsSet = true;
};

// The meters' peak holds, {input left, input right, output left, output right}: each block raises them,
// and they fall by 0.7 each time more frames than the meters' window have passed since they last fell.
struct CompandMeters {
    float peaks[4] = {0, 0, 0, 0};
    std::uint32_t framesSinceFall = 0;

    // Counts a block of `frames`: true once more frames than `window` have passed since the holds last fell
    // (a window below 0 or no number counts as 0, one beyond the count's range as its top); the owner then
    // lets them fall.
    bool windowPassed(std::uint32_t frames, double window);
    // Lowers the holds by 0.7 and counts afresh.
    void fall();
    void clear() { *this = CompandMeters(); }
};

class CompandCore {
public:
    static constexpr int kWindowLength = 64;
    static constexpr int kSqrtTableSize = 65536;
    static constexpr int kGainTableSize = 8192;
    static constexpr float kIndexScale = 1023.984375f;         // 65535 / 64
    static constexpr std::uint64_t kRebuildInterval = 100000;  // microseconds
    // The RMS window holds squares of at most this much: a larger square cannot move the saturated
    // level, and keeping it finite keeps the running sum finite.
    static constexpr float kMaxSquare = 64.0f;

    using Options = CompandOptions;

    // A monotonic clock in microseconds; `context` is passed through.
    using Clock = std::uint64_t (*)(void* context);
    static std::uint64_t systemMicroseconds(void*);

    explicit CompandCore(Options options = Options());
    CompandCore(const CompandCore&) = delete;
    CompandCore& operator=(const CompandCore&) = delete;

    void setClock(Clock clock, void* context) {
        clock_ = clock;
        clockContext_ = context;
    }
    const Options& options() const { return options_; }

    // Allocates the window and both tables (throws std::bad_alloc), fills the square-root table and
    // sets envelopes, ramps and window to their starting values. Also zeroes the RMS position and
    // sum, sets both smoothed gains to 1 and clears both rebuild times, so the first block rebuilds.
    void CompInit();
    void CompTerm();
    bool initialized() const { return gainTable != nullptr; }

    static float CompPeakDetect(float x) { return x < 0 ? -x : x; }
    float CompRMSDetect(float x);

    void CompSetThreshold();
    void CompInitGainTable();
    // Runs whichever rebuild is pending (the threshold's, which includes the table's, first).
    void rebuildIfPending();

    // mode 1: the left pointers only; mode 2: both channels; anything else does nothing. Input and
    // output may be the same buffers.
    void CompProcess(const float* inLeft, const float* inRight, float* outLeft, float* outRight, long frames,
                     long mode);
    // CompProcess in stereo (mode 2) that also raises the meters' peak holds, {input left, input
    // right, output left, output right}, as raisePeak over the block's input and output would.
    void processStereoWithPeaks(const float* inLeft, const float* inRight, float* outLeft, float* outRight, long frames,
                                float peaks[4]);
    // CompProcess in mono (mode 1) that also raises the meters' peak holds, both input holds from the
    // input and both output holds from the output.
    void processMonoWithPeaks(const float* in, float* out, long frames, float peaks[4]);
    // CompProcess by the plain per-sample loops only, one channel sample at a time, whatever the
    // processor offers: the form every faster path must match bit for bit.
    void CompProcessPlain(const float* inLeft, const float* inRight, float* outLeft, float* outRight, long frames,
                          long mode);

    // The largest magnitude in x[0..n) if it exceeds `peak`, else `peak` (values that are no number
    // are passed over): the meters' peak hold.
    static float raisePeak(float peak, const float* x, std::size_t n);

    // Clears the RMS window and its running sum (envelopes, ramps and gains are kept).
    void clearRMS();

    // ---- coefficients from parameter values
    static float ratioFromParameter(double r);
    static float attackCoefficient(double ms, double sampleRate);
    static float releaseCoefficient(double seconds, double sampleRate);
    static float makeupFromDb(double db);

    // ---- what each parameter does to the core, for its value in its own unit
    // The setting the core keeps for `row` at `value`: the ratio, the threshold and knee in dB, the attack
    // and release factors at `sampleRate`, the makeup as a gain, a switch as its whole number (0 for a
    // value that is no number or out of range).
    static float settingFor(compandparams::Param row, double value, double sampleRate);
    static bool followsSampleRate(compandparams::Param row) {
        return row == compandparams::kAttack || row == compandparams::kRelease;
    }
    // Takes a setting from settingFor, marking the rebuild it calls for.
    void take(compandparams::Param row, float setting);

    // ---- settings
    float threshold = -40.0f;  // dB; rewritten by CompSetThreshold
    float softKnee = 0.0f;
    float ratio = 1.0f;
    float attackCoef = 1.0f;
    float releaseCoef = 0.0f;
    float makeup = 1.0f;
    std::int32_t detectorMode = 0;  // 1 = RMS
    std::int32_t linked = 0;
    bool bypass = false;  // copy input to output instead of processing

    // ---- threshold levels
    float thresholdLevel = 0.01f;
    float upperKneeLevel = 0.01f;
    float lowerKneeLevel = 0.01f;
    float lowerKneeDb = -40.0f;

    // ---- RMS detector
    std::int32_t windowLength = kWindowLength;
    std::int32_t rmsPosition = 0;
    float rmsSum = 0.0f;
    float indexScale = kIndexScale;
    std::unique_ptr<float[]> window;
    std::unique_ptr<float[]> sqrtTable;
    std::unique_ptr<float[]> gainTable;
    // Entry i of the table beside its step to entry i + 1 (0 at the top), interleaved, so that the
    // interpolating lookup reads both with one load. Rewritten with the table.
    std::unique_ptr<float[]> gainSteps;

    // ---- per channel: envelope, attack ramp, smoothed gain
    float envelope[2] = {0.0f, 0.0f};
    float attackRamp[2] = {1.0f, 1.0f};
    float gain[2] = {1.0f, 1.0f};

    // ---- rebuild bookkeeping
    bool thresholdPending = true;
    bool tablePending = true;
    bool thresholdRebuilt = false;  // false: never rebuilt since CompInit
    bool tableRebuilt = false;
    std::uint64_t lastThresholdRebuild = 0;
    std::uint64_t lastTableRebuild = 0;

private:
    float thresholdAsSet_ = 0.0f;
    bool thresholdTaken_ = false;

    // True when a rebuild of this kind may run now (and records the time).
    bool mayRebuild(bool& rebuilt, std::uint64_t& last);
    template <bool Rms>
    void processMono(const float* in, float* out, long frames);
    template <bool Rms, bool Linked>
    void processStereo(const float* inL, const float* inR, float* outL, float* outR, long frames);
    template <bool Rms, bool Metered>
    void processUnlinkedLanes(const float* inL, const float* inR, float* outL, float* outR, long frames, float* peaks);
    void fillGainSteps();
    // CompProcess between raising the input's and the output's peak holds.
    void processRaisingPeaks(const float* inL, const float* inR, float* outL, float* outR, long frames, long mode,
                             float peaks[4]);
    // CompProcess; `plain` keeps to the per-sample loops.
    void process(const float* inL, const float* inR, float* outL, float* outR, long frames, long mode, bool plain);

    Options options_;
    Clock clock_ = &systemMicroseconds;
    void* clockContext_ = nullptr;
};
