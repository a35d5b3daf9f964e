#pragma once
// Audio in and out of the host, format-neutral: sources that deliver planar float blocks (a sound file or
// the built-in test signal) and a sound-file writer that only leaves a file behind when it is committed.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace tamblor::host {

// Planar audio: one vector per channel, all the same length.
struct AudioBuffer {
    double sampleRate = 44100.0;
    std::vector<std::vector<float>> channels;

    size_t channelCount() const { return channels.size(); }
    size_t frames() const { return channels.empty() ? 0 : channels[0].size(); }
    void resize(size_t channelCount, size_t frames);
};

class AudioSource {
public:
    virtual ~AudioSource() = default;
    virtual double sampleRate() const = 0;
    virtual size_t channelCount() const = 0;
    virtual size_t totalFrames() const = 0;  // frames in all
    // Fills up to `frames` frames of every channel; returns the number delivered, 0 at the end.
    virtual size_t read(float* const* channels, size_t frames) = 0;
    // Once read to its end: one line for the user when the source held less audio than its header gives (a
    // cut-off copy of a file), saying how much was read; empty otherwise.
    virtual std::string shortfall() const { return {}; }
};

// Opens a sound file for reading; null and `error` set ("cannot read 'x.wav': ...") when it cannot.
std::unique_ptr<AudioSource> openAudioFile(const std::string& path, std::string& error);

// The built-in test signal (see testsignal.cpp): `seconds` long, stereo.
std::unique_ptr<AudioSource> openTestSignal(double sampleRate, double seconds = 6.0);
constexpr double kTestSignalSeconds = 6.0;

// Reads a whole source into memory.
AudioBuffer readAll(AudioSource& source);
// Reads a whole sound file into memory; false and `error` set when it cannot.
bool readAudioFile(const std::string& path, AudioBuffer& out, std::string& error);

// Maps `from` channels onto `to`: equal counts pass through; mono goes to every channel; one channel is
// the average of all; otherwise channel i takes channel i mod from (a stereo file feeds a side chain too).
// `in` and `out` are planar pointers of `frames` frames each.
void mapChannels(const float* const* in, size_t from, float* const* out, size_t to, size_t frames);

// Writes a sound file through a temporary file beside it: nothing appears under `path` until commit()
// succeeds, and the temporary file is removed when the writer is dropped without a commit.
// The format follows the extension: .wav and .aif/.aiff as 32-bit float, .flac as 24-bit.
class AudioFileWriter {
public:
    AudioFileWriter();
    ~AudioFileWriter();
    AudioFileWriter(const AudioFileWriter&) = delete;
    AudioFileWriter& operator=(const AudioFileWriter&) = delete;

    bool open(const std::string& path, double sampleRate, size_t channelCount, std::string& error);
    bool write(const float* const* channels, size_t frames, std::string& error);
    bool commit(std::string& error);
    void abort();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Writes a whole buffer; false and `error` set when it cannot (and nothing is left at `path`).
bool writeAudioFile(const std::string& path, const AudioBuffer& buffer, std::string& error);

// True when the output format of `path` is one the writer knows.
bool isKnownAudioExtension(const std::string& path);

}  // namespace tamblor::host
