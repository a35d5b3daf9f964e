#pragma once
// Short-time Fourier engine of the spectral compander: 1024-point Hamming-windowed frames every
// 256 samples, a hook that edits the packed spectra, and overlap-add resynthesis at unity gain.
// Plain code: the AudioUnit class owns one and feeds it the host's buffers.
#include <cstdint>
#include <memory>

#include "HalvikParams.h"
#include "vdsp.h"

class SpectEngine {
public:
    // What the engine calls once per hop, after both channels are analysed.
    class Client {
    public:
        virtual void processSpect() = 0;

    protected:
        ~Client() = default;
    };

    static constexpr int32_t kFrameSize = halvik::kFrameSize;
    static constexpr int32_t kHalfSize = kFrameSize / 2;
    static constexpr int32_t kHopSize = halvik::kAudioUnit.hop;
    static constexpr int32_t kBins = kHalfSize + 1;

    SpectEngine();
    ~SpectEngine();
    SpectEngine(const SpectEngine&) = delete;
    SpectEngine& operator=(const SpectEngine&) = delete;

    // Allocates every buffer for 1 or 2 channels, builds the FFT set-up and the windows.
    void initialize(uint32_t inputChannels);
    void cleanup();
    bool initialized() const { return channels != 0; }
    // Clears the signal history; the hop position is kept.
    void reset();

    // Renders `frames` samples. in[c] and out[c] may be the same buffer (in-place); channel 2 is
    // touched only when stereo. Returns true when the display interval has elapsed (the counter
    // is then restarted), so the owner refreshes and announces its display record.
    bool render(const float* const* in, float* const* out, uint32_t frames, Client& client);
    // One hop: analysis, the client's hook, resynthesis.
    void processBlock(Client& client);

    // Base hook behaviour: pass the input spectra through.
    void copyThrough();

    // Fixed sizes.
    int32_t halfSize = kHalfSize;
    int32_t frameSize = kFrameSize;
    int32_t log2Size;
    int32_t hopSize = kHopSize;

    // Packed spectra (real parts of bins 0..N/2 at 0..N/2, imaginary part of bin k at N-k).
    float* spectrumInL = nullptr;
    float* spectrumInR = nullptr;
    float* spectrumOutL = nullptr;
    float* spectrumOutR = nullptr;
    float* displayOutL = nullptr;
    float* displayOutR = nullptr;

    int32_t stereo = 0;
    int32_t logScale = 0;
    int32_t autoGain = 0;
    uint32_t displayInterval = 0;
    uint32_t displayCounter = 0;
    float outputPeak = 0.0f;
    int32_t hopPosition = 0;
    float pi = 0.0f;
    float twoPi = 0.0f;
    float gain = 1.0f;
    float sumIn = 0.0f;
    float sumOut = 0.0f;
    uint32_t channels = 0;

    const float* analysis() const { return analysisWindow; }
    const float* synthesis() const { return synthesisWindow; }

private:
    void analyse(const float* history, int32_t start, float* spectrum);
    void synthesise(const float* spectrum, float* display, float* overlap, int32_t start);
    void initHammingWindows();
    void scaleWindows();

    std::unique_ptr<float[]> storage_;
    float* historyL = nullptr;
    float* historyR = nullptr;
    float* analysisWindow = nullptr;
    float* synthesisWindow = nullptr;
    float* overlapL = nullptr;
    float* overlapR = nullptr;
    FFTSetup fftSetup = nullptr;
    float* splitReal = nullptr;
    float* splitImag = nullptr;
    float* analysisEven = nullptr;
    float* analysisOdd = nullptr;
    float* synthesisEven = nullptr;
    float* synthesisOdd = nullptr;
    // Ring positions, whole hops: where the hop being filled goes in the history (the frame
    // then starts one hop later), and where the accumulator's current hop starts.
    int32_t historyStart_ = 0;
    int32_t overlapStart_ = 0;
};
