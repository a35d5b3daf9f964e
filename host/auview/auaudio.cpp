/*
 * Synthesizes a steady signal and renders it block by block through an initialized unit. Position
 * and noise state carry over between calls, so successive runs join without a break; the first
 * failed render ends the feed for good.
 */
#include "auaudio.h"

#include <algorithm>
#include <cmath>

namespace tamblor::host {

AUAudioFeed::AUAudioFeed(AUUnit& unit) : unit_(unit) {
    in_ = std::max<UInt32>(unit.inputChannels(), 1);
    out_ = std::max<UInt32>(unit.outputChannels(), 1);
    // The lower bound of 1 keeps run() from looping forever on empty blocks.
    block_ = std::clamp<UInt32>(unit.maxFrames(), 1, 512);
    rate_ = unit.sampleRate() > 0 ? unit.sampleRate() : 44100.0;
    inBuffers_.assign(in_, std::vector<float>(block_));
    outBuffers_.assign(out_, std::vector<float>(block_));
}

bool AUAudioFeed::run(double seconds) {
    if (failed_ || !unit_.initialized()) return false;
    std::vector<const float*> in(in_);
    std::vector<float*> out(out_);
    for (UInt32 c = 0; c < in_; ++c) in[c] = inBuffers_[c].data();
    for (UInt32 c = 0; c < out_; ++c) out[c] = outBuffers_[c].data();
    // A fraction of a frame is dropped: 0.02 s at 44100 Hz is 882 frames, rendered as 512 and 370.
    uint64_t frames = uint64_t(std::max(0.0, seconds) * rate_);
    while (frames > 0) {
        const UInt32 n = UInt32(std::min<uint64_t>(frames, block_));
        // Quiet noise under a few partials: a spectrum with both a floor and peaks.
        for (UInt32 i = 0; i < n; ++i) {
            const double t = double(position_ + i) / rate_;
            const double tone = 0.2 * std::sin(2 * M_PI * 220.0 * t) + 0.1 * std::sin(2 * M_PI * 1320.0 * t) +
                                0.05 * std::sin(2 * M_PI * 5000.0 * t);
            for (UInt32 c = 0; c < in_; ++c) {
                // Stepped once per channel, so inputs share the tone but not the noise.
                noise_ = noise_ * 1664525u + 1013904223u;
                const double white = double(int32_t(noise_)) / 2147483648.0;
                inBuffers_[c][i] = float(tone + 0.02 * white);
            }
        }
        if (unit_.render(in.data(), in_, out.data(), out_, n) != noErr) {
            failed_ = true;
            return false;
        }
        position_ += n;
        frames -= n;
    }
    return true;
}

}  // namespace tamblor::host
