/*
 * Prepares a processing run and then streams audio through a caller's render callback into a
 * writer. The preparation steps check the output's file type, open a file or the test signal, and
 * turn MIDI arguments into sorted frames; each reports failure through its return value and
 * `error`. The block loop then repeats one path: read, map channels, render, drop leading latency,
 * write. Its channel buffers are allocated once and reused from block to block.
 */
#include "processloop.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "progress.h"

namespace tamblor::host {

bool checkOutputType(const std::string& path, std::string& error) {
    if (isKnownAudioExtension(path)) return true;
    error = "cannot write '" + path + "': unknown sound file type (use .wav, .aif or .flac)";
    return false;
}

std::unique_ptr<AudioSource> openSource(const ProcessOptions& o, std::string& error) {
    if (o.input.empty())
        return openTestSignal(o.rate > 0 ? o.rate : 44100.0, o.seconds > 0 ? o.seconds : kTestSignalSeconds);
    auto source = openAudioFile(o.input, error);
    // Rates within half a hertz count as equal, so --rate 44100 accepts a file at 44100.4 Hz.
    if (source && o.rate > 0 && std::fabs(o.rate - source->sampleRate()) > 0.5) {
        error = "'" + o.input + "' is at " + std::to_string(int(source->sampleRate())) + " Hz; --rate " +
                std::to_string(int(o.rate)) + " would need resampling, which the host does not do";
        source.reset();
    }
    return source;
}

bool timeMidiEvents(const std::vector<MidiEventArg>& events, double sampleRate, long long total,
                    std::vector<TimedMidi>& out, std::string& error, long long* lateFrame) {
    // Built in a local so that `out` stays untouched when an event is rejected.
    std::vector<TimedMidi> timed;
    for (const auto& e : events) {
        TimedMidi t{midiFrame(e, sampleRate), {e.bytes[0], e.bytes[1], e.bytes[2]}};
        // Frames count from 0: with a total of 1000 the last one allowed is 999.
        if (t.frame >= total) {
            char when[64];
            if (t.frame == LLONG_MAX)
                snprintf(when, sizeof when, "%g s", e.seconds);
            else
                snprintf(when, sizeof when, "frame %lld", t.frame);
            error = "--midi event at " + std::string(when) + " lies after the end of the audio (" +
                    std::to_string(total) + " frames)";
            if (lateFrame) *lateFrame = t.frame;
            return false;
        }
        timed.push_back(t);
    }
    std::stable_sort(timed.begin(), timed.end(),
                     [](const TimedMidi& a, const TimedMidi& b) { return a.frame < b.frame; });
    out = std::move(timed);
    return true;
}

namespace {

// `pointers` aims into `buffers`, so the vectors must not be resized, and a copy would still point
// at the original's samples.
struct Channels {
    std::vector<std::vector<float>> buffers;
    std::vector<float*> pointers;
    Channels(size_t count, size_t frames) : buffers(count, std::vector<float>(frames)) {
        for (auto& b : buffers) pointers.push_back(b.data());
    }
};

}  // namespace

bool runProcessLoop(AudioSource& source, AudioFileWriter& writer, const std::string& label,
                    const ProcessLoopSetup& setup, const RenderBlock& render, std::string& error) {
    const size_t block = setup.block, nFile = source.channelCount();
    Channels file(nFile, block), in(std::max(setup.inputBuffers, setup.inputs), block), out(setup.outputs, block);
    const long long total = (long long)source.totalFrames();
    // With latency 700, block 512 and a 1000-frame source read as 512 + 488, silence adds 512 +
    // 188. Skipping takes 512, then 188, so 300 + 512 + 188 = 1000 frames are written.
    long long toSkip = std::max<long long>(setup.latency, 0), flush = toSkip, pos = 0;
    Progress progress("processing " + label, size_t(total), source.sampleRate());
    std::vector<const float*> w;
    for (;;) {
        size_t n = source.read(file.pointers.data(), block);
        if (n == 0) {
            if (flush <= 0) break;
            n = size_t(std::min<long long>(flush, (long long)block));
            flush -= (long long)n;
            // The buffers still hold the last audio read, which would otherwise be rendered again
            // as the tail.
            for (auto& b : file.buffers) std::fill(b.begin(), b.begin() + long(n), 0.0f);
        }
        mapChannels(file.pointers.data(), nFile, in.pointers.data(), setup.inputs, n);
        if (!render(ProcessBlock{in.pointers.data(), out.pointers.data(), n, pos}, error)) return false;
        pos += (long long)n;
        size_t skip = size_t(std::min<long long>(toSkip, (long long)n));
        toSkip -= (long long)skip;
        if (skip < n) {
            w.clear();
            for (auto* b : out.pointers) w.push_back(b + skip);
            if (!writer.write(w.data(), n - skip, error)) return false;
        }
        // `pos` runs past `total` while the silence is flushed.
        progress.update(size_t(std::min(pos, total)));
    }
    progress.finish();
    return true;
}

}  // namespace tamblor::host
