// The built-in test signal: four equal sections, so that every kind of effect has something to work on.
//   1. a logarithmic sine sweep, 40 Hz to 12 kHz, centred (filters, spectra, phase)
//   2. plucked notes of an A minor arpeggio, alternating left and right (pitch, stereo image)
//   3. drum-like hits at 120 BPM: a low thump and noise bursts (dynamics, transients)
//   4. silence, in which delays and reverberant tails ring out
// Peaks stay near -6 dBFS. Deterministic: the same rate and length give the same samples.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "audiofile.h"

namespace tamblor::host {

namespace {

constexpr double kPi = 3.14159265358979323846;

class TestSignal : public AudioSource {
public:
    TestSignal(double rate, double seconds)
        : rate_(rate > 0 ? rate : 44100.0),
          total_(size_t(std::max(seconds, 0.0) * rate_ + 0.5)),
          section_(std::max<size_t>(total_ / 4, 1)) {}

    double sampleRate() const override { return rate_; }
    size_t channelCount() const override { return 2; }
    size_t totalFrames() const override { return total_; }

    size_t read(float* const* channels, size_t frames) override {
        size_t n = 0;
        for (; n < frames && pos_ < total_; ++n, ++pos_) {
            float l = 0, r = 0;
            sample(pos_, l, r);
            channels[0][n] = l;
            channels[1][n] = r;
        }
        return n;
    }

private:
    // Short fades at both ends of a section keep its edges click-free.
    double edge(size_t i) const {
        const double fade = 0.005 * rate_;
        double a = std::min(double(i) / fade, double(section_ - i) / fade);
        return std::clamp(a, 0.0, 1.0);
    }

    uint32_t noise() {
        seed_ = seed_ * 1664525u + 1013904223u;
        return seed_;
    }
    double white() { return double(noise() >> 8) / double(1 << 24) * 2.0 - 1.0; }

    void sample(size_t p, float& l, float& r) {
        const size_t s = p / section_, i = p % section_;
        const double t = double(i) / rate_, len = double(section_) / rate_;
        double left = 0, right = 0;
        switch (s) {
        case 0: {
            const double f0 = 40.0, f1 = std::min(12000.0, 0.45 * rate_);
            const double k = std::log(f1 / f0) / len;
            sweepPhase_ += 2 * kPi * f0 * std::exp(k * t) / rate_;
            left = right = 0.45 * std::sin(sweepPhase_) * edge(i);
            break;
        }
        case 1: {
            static const double kNotes[] = {57, 60, 64, 69, 72, 69, 64, 60};  // MIDI notes
            const double step = len / 8;
            const int k = std::min(int(t / step), 7);
            const double u = t - k * step;
            const double f = 440.0 * std::pow(2.0, (kNotes[k] - 69) / 12.0);
            double v = 0;
            for (int h = 1; h <= 6; ++h)
                if (f * h < 0.45 * rate_) v += std::sin(2 * kPi * f * h * u) / (h * h);
            v *= 0.5 * std::exp(-u * 6.0) * std::min(1.0, u * rate_ / 32.0) * edge(i);
            const double pan = (k % 2) ? 0.8 : 0.2;
            left = v * std::sqrt(1 - pan);
            right = v * std::sqrt(pan);
            break;
        }
        case 2: {
            const double beat = 0.25;  // eighth notes at 120 BPM
            const int k = int(t / beat);
            const double u = t - k * beat;
            const double thump = (k % 2 == 0) ? 0.5 * std::sin(2 * kPi * 55.0 * u) * std::exp(-u * 18.0) : 0.0;
            const double hiss = 0.3 * white() * std::exp(-u * 40.0);
            left = (thump + ((k % 4 == 1) ? hiss : 0.6 * hiss)) * edge(i);
            right = (thump + ((k % 4 == 3) ? hiss : 0.6 * hiss)) * edge(i);
            break;
        }
        default: break;
        }
        l = float(left);
        r = float(right);
    }

    double rate_;
    size_t total_, section_, pos_ = 0;
    double sweepPhase_ = 0;
    uint32_t seed_ = 0x2545f491u;
};

}  // namespace

std::unique_ptr<AudioSource> openTestSignal(double sampleRate, double seconds) {
    return std::make_unique<TestSignal>(sampleRate, seconds);
}

}  // namespace tamblor::host
