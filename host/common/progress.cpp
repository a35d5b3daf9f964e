/*
 * Reports how far a long job has come, counted in frames and printed as a percentage and seconds
 * of audio. Updates may come after each block, since a line is printed only when the step changes.
 * Finishing works once, and the destructor does it too, so an early return still ends the line.
 */
#include "progress.h"

#include <unistd.h>

namespace tamblor::host {

Progress::Progress(std::string label, size_t totalFrames, double sampleRate, double minimumSeconds, FILE* to)
    : label_(std::move(label)),
      total_(totalFrames),
      rate_(sampleRate > 0 ? sampleRate : 44100.0),
      enabled_(double(totalFrames) / rate_ >= minimumSeconds),
      terminal_(isatty(fileno(to)) != 0),
      to_(to) {}

Progress::~Progress() { finish(); }

void Progress::update(size_t done) {
    if (!enabled_ || finished_ || total_ == 0) return;
    if (done > total_) done = total_;
    // A terminal gets a redraw every percent, a log one line every ten.
    const int step = int(done * (terminal_ ? 100 : 10) / total_);
    // `lastStep_` starts at -1, so step 0 prints too. In a log, 256 of 1000 frames is step 2,
    // shown as 25%.
    if (step == lastStep_) return;
    lastStep_ = step;
    const int percent = int(done * 100 / total_);
    if (terminal_)
        std::fprintf(to_, "\r%s: %3d%% (%.1f of %.1f s)", label_.c_str(), percent, double(done) / rate_,
                     double(total_) / rate_);
    else
        std::fprintf(to_, "%s: %3d%% (%.1f of %.1f s)\n", label_.c_str(), percent, double(done) / rate_,
                     double(total_) / rate_);
    std::fflush(to_);
}

void Progress::finish() {
    if (!enabled_ || finished_) return;
    finished_ = true;
    if (terminal_ && lastStep_ >= 0) std::fputc('\n', to_);
    std::fflush(to_);
}

}  // namespace tamblor::host
