/*
 * Reads and writes sound files through libsndfile, converting between its interleaved frames and
 * the separate float array per channel used here. A source is read in blocks until one comes back
 * empty, after which it can tell whether it delivered fewer frames than the header claims. Writing
 * runs open, write, commit: samples go to a temporary file, which commit hands over and an
 * abandoned writer drops. The extension alone picks the format written, while reading leaves
 * detection to the library.
 */
#include "audiofile.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "outputfile.h"

namespace tamblor::host {

void AudioBuffer::resize(size_t channelCount, size_t frames) {
    // Using assign rather than resize on each channel also clears samples already there, so the
    // whole buffer ends up silent.
    channels.resize(channelCount);
    for (auto& c : channels) c.assign(frames, 0.0f);
}

namespace {

// Takes over the open handle and closes it on destruction, so the code that built it must not
// close it as well.
class SndFileSource : public AudioSource {
public:
    // A negative claim means the header gave no usable count; the library's own count then stands
    // in for it.
    SndFileSource(SNDFILE* f, const SF_INFO& info, std::string path, long long claimed)
        : file_(f), info_(info), path_(std::move(path)), claimed_(claimed >= 0 ? claimed : info.frames) {}
    ~SndFileSource() override { sf_close(file_); }
    double sampleRate() const override { return info_.samplerate; }
    size_t channelCount() const override { return size_t(info_.channels); }
    size_t totalFrames() const override { return size_t(std::max<sf_count_t>(info_.frames, 0)); }
    // The caller passes one array per channel, each with room for `frames` floats. Only the
    // returned number of samples is written to each; the rest keeps its old content.
    size_t read(float* const* channels, size_t frames) override {
        const size_t nc = channelCount();
        interleaved_.resize(frames * nc);
        sf_count_t got = std::max<sf_count_t>(sf_readf_float(file_, interleaved_.data(), sf_count_t(frames)), 0);
        delivered_ += got;
        // Reaching the library's count also marks the end, so a caller that reads exactly
        // totalFrames() and never sees a short block can still get a shortfall report.
        ended_ = ended_ || size_t(got) < frames || delivered_ >= info_.frames;
        for (size_t c = 0; c < nc; ++c)
            for (sf_count_t i = 0; i < got; ++i) channels[c][i] = interleaved_[size_t(i) * nc + c];
        return size_t(got);
    }
    std::string shortfall() const override {
        // Until the end has been seen, a low count only means that reading is not finished.
        if (!ended_ || delivered_ >= claimed_) return {};
        char text[160];
        std::snprintf(text, sizeof text, "read %lld of %lld frames (%.3f of %.3f s)", (long long)delivered_,
                      (long long)claimed_, double(delivered_) / info_.samplerate, double(claimed_) / info_.samplerate);
        return "'" + path_ + "' holds less audio than its header says: " + text;
    }

private:
    SNDFILE* file_;
    SF_INFO info_;
    std::string path_;
    sf_count_t claimed_, delivered_ = 0;
    bool ended_ = false;
    std::vector<float> interleaved_;
};

// The frames a WAV or AIFF file's header gives: its data chunk's size over the frame size (WAV), the count
// in its COMM chunk (AIFF). The library counts what the file holds and reads that much without a word, so a
// cut-off copy is told by this count. -1 for other types and for a WAV that left its size open (streamed).
long long headerFrames(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    char head[12];
    if (!f || ec || !f.read(head, 12)) return -1;
    const std::string riff(head, 4), kind(head + 8, 4);
    const bool wav = (riff == "RIFF" || riff == "RIFX") && kind == "WAVE";
    const bool aiff = riff == "FORM" && (kind == "AIFF" || kind == "AIFC");
    if (!wav && !aiff) return -1;
    const bool little = riff == "RIFF";
    // Assembles `width` bytes in the file's byte order: the bytes 10 00 (hex) give 16 in a RIFF
    // file and 4096 in a RIFX or AIFF one.
    auto word = [&](const unsigned char* b, int width) {
        uint32_t v = 0;
        for (int i = 0; i < width; ++i) v |= uint32_t(b[little ? i : width - 1 - i]) << (8 * i);
        return v;
    };
    uint32_t blockAlign = 0;
    // A real header has a handful of chunks before its audio; a file of nothing but tiny chunks is not walked.
    int chunks = 0;
    // Starts after the 12-byte file header and visits a chunk only if its 8-byte head lies within
    // the file.
    for (uint64_t at = 12; at + 8 <= size && ++chunks <= 1000;) {
        unsigned char chunk[8], body[16];
        f.seekg(std::streamoff(at));
        if (!f.read(reinterpret_cast<char*>(chunk), 8)) return -1;
        const std::string id(reinterpret_cast<char*>(chunk), 4);
        const uint32_t bytes = word(chunk + 4, 4);
        const bool fmt = wav && id == "fmt ", comm = aiff && id == "COMM";
        // Only the leading fields are needed: the frame size at offset 12 of the WAV format chunk,
        // and the frame count behind the 2-byte channel count in COMM.
        if ((fmt && bytes >= 16) || (comm && bytes >= 6)) {
            if (!f.read(reinterpret_cast<char*>(body), fmt ? 16 : 6)) return -1;
            if (comm) return word(body + 2, 4);
            blockAlign = word(body + 12, 2);
        }
        // The format chunk must come first, or blockAlign is still 0 and the answer is -1. With a
        // blockAlign of 8, a data size of 80000 gives 10000 frames, whether or not the file holds
        // them.
        if (wav && id == "data")
            return blockAlign == 0 || bytes == 0 || bytes == 0xffffffffu ? -1 : (long long)(bytes / blockAlign);
        // Chunks are padded to an even length that their size field leaves out: a 5-byte chunk
        // advances by 8 + 5 + 1 = 14. The 64-bit sum keeps a huge size from wrapping back to an
        // earlier offset.
        at += 8 + uint64_t(bytes) + (bytes & 1);
    }
    return -1;
}

struct FormatByExtension {
    const char* extension;
    int format;
};
const FormatByExtension kFormats[] = {
    {".wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
    {".aif", SF_FORMAT_AIFF | SF_FORMAT_FLOAT},
    {".aiff", SF_FORMAT_AIFF | SF_FORMAT_FLOAT},
    {".flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
};

// Gives 0 for an extension that is not in the table; case does not matter, so .WAV matches .wav.
int formatFor(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (const auto& f : kFormats)
        if (ext == f.extension) return f.format;
    return 0;
}

}  // namespace

bool isKnownAudioExtension(const std::string& path) { return formatFor(path) != 0; }

std::unique_ptr<AudioSource> openAudioFile(const std::string& path, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        error = "cannot read '" + path + "': no such file";
        return nullptr;
    }
    if (std::filesystem::is_directory(path, ec)) {
        error = "cannot read '" + path + "': is a directory";
        return nullptr;
    }
    SF_INFO info;
    // libsndfile expects the format field to be zero when a file is opened for reading.
    std::memset(&info, 0, sizeof info);
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) {
        error = "cannot read '" + path + "': " + sf_strerror(nullptr);
        return nullptr;
    }
    if (info.channels <= 0 || info.samplerate <= 0) {
        // No SndFileSource owns the handle yet, so it has to be closed here.
        sf_close(f);
        error = "cannot read '" + path + "': no audio in it";
        return nullptr;
    }
    return std::make_unique<SndFileSource>(f, info, path, headerFrames(path));
}

// Grows by what each read returns instead of trusting totalFrames(), so the buffer is as long as
// the audio actually delivered.
AudioBuffer readAll(AudioSource& source) {
    AudioBuffer b;
    b.sampleRate = source.sampleRate();
    const size_t nc = source.channelCount();
    b.channels.resize(nc);
    const size_t chunk = 4096;
    std::vector<std::vector<float>> tmp(nc, std::vector<float>(chunk));
    std::vector<float*> ptrs(nc);
    for (size_t c = 0; c < nc; ++c) ptrs[c] = tmp[c].data();
    for (;;) {
        size_t n = source.read(ptrs.data(), chunk);
        if (n == 0) break;
        for (size_t c = 0; c < nc; ++c) b.channels[c].insert(b.channels[c].end(), tmp[c].begin(), tmp[c].begin() + n);
    }
    return b;
}

// `out` is left untouched when the file cannot be opened.
bool readAudioFile(const std::string& path, AudioBuffer& out, std::string& error) {
    auto src = openAudioFile(path, error);
    if (!src) return false;
    out = readAll(*src);
    return true;
}

void mapChannels(const float* const* in, size_t from, float* const* out, size_t to, size_t frames) {
    if (to == 0) return;
    if (from == 0) {
        for (size_t c = 0; c < to; ++c) std::fill(out[c], out[c] + frames, 0.0f);
        return;
    }
    if (to == 1 && from > 1) {
        // Averaging keeps the mono mix within the range of its inputs: 0.5 and 0.25 give 0.375.
        const float scale = 1.0f / float(from);
        for (size_t i = 0; i < frames; ++i) {
            float s = 0;
            for (size_t c = 0; c < from; ++c) s += in[c][i];
            out[0][i] = s * scale;
        }
        return;
    }
    // Inputs repeat in turn when there are more outputs: 2 into 5 takes 0, 1, 0, 1, 0. With fewer
    // outputs the surplus inputs are dropped, so 3 into 2 loses the last. A channel already in
    // place is skipped.
    for (size_t c = 0; c < to; ++c)
        if (out[c] != in[c % from]) std::memmove(out[c], in[c % from], frames * sizeof(float));
}

struct AudioFileWriter::Impl {
    std::unique_ptr<OutputFile> file;
    SNDFILE* snd = nullptr;
    size_t channels = 0;
    std::vector<float> interleaved;
    std::string path;
};

AudioFileWriter::AudioFileWriter() : impl_(std::make_unique<Impl>()) {}
AudioFileWriter::~AudioFileWriter() { abort(); }

bool AudioFileWriter::open(const std::string& path, double sampleRate, size_t channelCount, std::string& error) {
    // A writer can be reused; whatever an earlier open left uncommitted is discarded first, even
    // if this open then fails.
    abort();
    int format = formatFor(path);
    if (!format) {
        error = "cannot write '" + path + "': unknown sound file type (use .wav, .aif or .flac)";
        return false;
    }
    // The upper limit is the largest int, since the rate is stored as one below.
    if (channelCount == 0 || sampleRate < 1 || sampleRate > 2147483647.0) {
        error = "cannot write '" + path + "': no channels or no sample rate";
        return false;
    }
    std::error_code ec;
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty() && !std::filesystem::is_directory(parent, ec)) {
        error = "cannot write '" + path + "': no such directory";
        return false;
    }
    impl_->file = std::make_unique<OutputFile>(path);
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    // Rounds to the nearest whole rate: 44099.6 becomes 44100.
    info.samplerate = int(sampleRate + 0.5);
    info.channels = int(channelCount);
    info.format = format;
    impl_->snd = sf_open(impl_->file->tempPath().c_str(), SFM_WRITE, &info);
    if (!impl_->snd) {
        error = "cannot write '" + path + "': " + sf_strerror(nullptr);
        impl_->file.reset();
        return false;
    }
    // Float files keep values beyond full scale as they are; integer ones clip them.
    const bool isFloat = (format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT;
    sf_command(impl_->snd, SFC_SET_CLIPPING, nullptr, isFloat ? SF_FALSE : SF_TRUE);
    impl_->channels = channelCount;
    impl_->path = path;
    return true;
}

// Expects as many channel arrays as open() was given, each with at least `frames` samples. A
// failure leaves the writer open, and destroying it then discards the file.
bool AudioFileWriter::write(const float* const* channels, size_t frames, std::string& error) {
    if (!impl_->snd) {
        error = "cannot write: no file open";
        return false;
    }
    const size_t nc = impl_->channels;
    impl_->interleaved.resize(frames * nc);
    for (size_t c = 0; c < nc; ++c)
        for (size_t i = 0; i < frames; ++i) impl_->interleaved[i * nc + c] = channels[c][i];
    if (sf_writef_float(impl_->snd, impl_->interleaved.data(), sf_count_t(frames)) != sf_count_t(frames)) {
        error = "cannot write '" + impl_->path + "': " + sf_strerror(impl_->snd);
        return false;
    }
    return true;
}

bool AudioFileWriter::commit(std::string& error) {
    if (!impl_->snd || !impl_->file) {
        error = "cannot write: no file open";
        return false;
    }
    // Closing completes the header and flushes the samples, so it has to succeed before the file
    // is committed. The handle is cleared at once to keep abort() from closing it a second time.
    int rc = sf_close(impl_->snd);
    impl_->snd = nullptr;
    if (rc != 0) {
        error = "cannot write '" + impl_->path + "': " + sf_error_number(rc);
        impl_->file.reset();
        return false;
    }
    bool ok = impl_->file->commit(error);
    impl_->file.reset();
    return ok;
}

// Closes the handle before the file under it is removed. After a commit both are already null, so
// the destructor's call does nothing.
void AudioFileWriter::abort() {
    if (impl_->snd) sf_close(impl_->snd);
    impl_->snd = nullptr;
    impl_->file.reset();  // removes the temporary file
}

// On an early return the writer's destructor cleans up. Each channel must hold at least
// buffer.frames() samples.
bool writeAudioFile(const std::string& path, const AudioBuffer& buffer, std::string& error) {
    AudioFileWriter w;
    if (!w.open(path, buffer.sampleRate, buffer.channelCount(), error)) return false;
    std::vector<const float*> ptrs;
    for (const auto& c : buffer.channels) ptrs.push_back(c.data());
    if (!w.write(ptrs.data(), buffer.frames(), error)) return false;
    return w.commit(error);
}

}  // namespace tamblor::host
