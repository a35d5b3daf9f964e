#pragma once
// The parts of `tamblor process` that do not depend on the plug-in format: the source to read, the --midi
// events in time order, and the block loop that feeds a plug-in and writes what it returns.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audiofile.h"
#include "options.h"

namespace tamblor::host {

// False, with the message the commands give, when the writer does not know the output's file type.
bool checkOutputType(const std::string& path, std::string& error);

// The input file, or the built-in test signal at --rate (else 44100 Hz) for --seconds when there is none.
// Null and `error` set when the file cannot be read, or when --rate differs from its rate: the host does
// not resample.
std::unique_ptr<AudioSource> openSource(const ProcessOptions& options, std::string& error);

// A --midi event at its frame.
struct TimedMidi {
    long long frame;
    uint8_t bytes[3];
};

// The events at their frames, sorted by frame (simultaneous ones keep their command-line order). None may
// lie at or after `totalFrames`: the first that does, in command-line order, makes it false, with its frame
// in `lateFrame` and `error` saying so.
bool timeMidiEvents(const std::vector<MidiEventArg>& events, double sampleRate, long long totalFrames,
                    std::vector<TimedMidi>& out, std::string& error, long long* lateFrame = nullptr);

// Hands out sorted timed events a stretch of frames at a time.
class MidiQueue {
public:
    explicit MidiQueue(std::vector<TimedMidi> events) : events_(std::move(events)) {}
    // Calls f(event, offset) for each event before frame `end`, offset counted from `start` (0 for any
    // that should have come earlier).
    template <class F>
    void take(long long start, long long end, F&& f) {
        for (; next_ < events_.size() && events_[next_].frame < end; ++next_)
            f(events_[next_], events_[next_].frame > start ? events_[next_].frame - start : 0);
    }

private:
    std::vector<TimedMidi> events_;
    size_t next_ = 0;
};

// A host's idle timer told in audio time: a tick every `period` frames, and due() true once after the block
// in which a tick fell, however many ticks that block held (a late timer fires once). So a window idles at
// the same pace whatever the block size, and after every block when blocks are a period long or longer.
class AudioTimeTicker {
public:
    explicit AudioTimeTicker(size_t period) : period_(period ? period : 1), next_(period_) {}
    // `played`: the frames played so far, after a block.
    bool due(size_t played) {
        if (played < next_) return false;
        next_ = (played / period_ + 1) * period_;
        return true;
    }

private:
    size_t period_, next_;
};

// One block for the plug-in: its inputs already filled from the source, its outputs to fill.
struct ProcessBlock {
    float** inputs;
    float** outputs;
    size_t frames;
    long long position;  // frame of the block's start, counted from the start of the source
};

struct ProcessLoopSetup {
    size_t inputs = 0;        // the plug-in's input channels, fed from the source by mapChannels
    size_t inputBuffers = 0;  // input buffers to allocate (at least `inputs`; some formats want one more)
    size_t outputs = 0;       // output channels, as the writer was opened
    size_t block = 512;       // frames a block at most
    long long latency = 0;    // the plug-in's latency in frames
};

// Reads `source` a block at a time until its end, maps its channels onto the plug-in's inputs, lets
// `render` fill the outputs, and writes them. The latency is taken off the front of the output and the
// source is followed by as much silence, so that the output lines up with the input. Shows the progress
// line as "processing <label>". False, with `error` set, when `render` or the writer fails.
using RenderBlock = std::function<bool(const ProcessBlock& block, std::string& error)>;
bool runProcessLoop(AudioSource& source, AudioFileWriter& writer, const std::string& label,
                    const ProcessLoopSetup& setup, const RenderBlock& render, std::string& error);

}  // namespace tamblor::host
