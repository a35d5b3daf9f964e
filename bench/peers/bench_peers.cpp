// Every bundle the build produced, in every format it serves, timed beside its Debian peer plug-in and
// beside a floor (the least work an effect of its kind must do), all in one process and interleaved:
// each round runs every engine over the same stretch of audio in turn, so a machine that slows down
// or speeds up mid-run moves them all alike. Absolute times change from machine to machine; the
// ratios printed in the last columns are what the speed goals are written against.
//
//   bench_peers [--block N] [--rounds N] [--seconds S] [--only BUNDLE[,BUNDLE...]]
//
// --only times just the named bundles with their peers and floors (a quicker run while working on one).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "auhost.h"
#include "rtascommands.h"
#include "rtasplugin.h"
#include "vdsp.h"
#include "vst2plugin.h"

namespace {

using namespace tamblor::host;

constexpr double kRate = 44100.0;

// ---- what each bundle is measured against ---------------------------------------------------

enum class Floor { Copy, L1, OnePole, Polynomial, FractionalDelay, Spectral, FftConvolution };

struct FloorInfo {
    Floor kind;
    const char* name;
};
const FloorInfo kFloors[] = {
    {Floor::Copy, "copy"},
    {Floor::L1, "L1 pass"},
    {Floor::OnePole, "one-pole"},
    {Floor::Polynomial, "polynomial"},
    {Floor::FractionalDelay, "frac. delay"},
    {Floor::Spectral, "FFT 1024/128"},
    {Floor::FftConvolution, "FFT conv 256"},
};

struct Peer {
    const char* name;
    const char* path;
    const char* package;
    const char* note = nullptr;  // printed under the table when the peer is timed
};
const Peer kPeers[] = {
    {"ZamHeadX2", "/usr/lib/vst/ZamHeadX2-vst.so", "zam-plugins",
     "convolves with zita-convolver, whose longer partitions run on threads of its own: the time on the "
     "calling thread understates its work, the more so at small blocks"},
    {"ZamGrains", "/usr/lib/vst/ZamGrains-vst.so", "zam-plugins"},
    {"ZamDelay", "/usr/lib/vst/ZamDelay-vst.so", "zam-plugins"},
    {"ZamAutoSat", "/usr/lib/vst/ZamAutoSat-vst.so", "zam-plugins"},
    {"MaPitchshift", "/usr/lib/vst/MaPitchshift-vst.so", "dpf-plugins-vst"},
    {"MaBitcrush", "/usr/lib/vst/MaBitcrush-vst.so", "dpf-plugins-vst"},
    {"Ping Pong Pan", "/usr/lib/vst/PingPongPan-vst.so", "dpf-plugins-vst"},
    {"LSP Compressor Stereo", "/usr/lib/vst/lsp-plugins/compressor-stereo.so", "lsp-plugins-vst"},
    {"Loudness Compensator Stereo", "/usr/lib/vst/lsp-plugins/loud-comp-stereo.so", "lsp-plugins-vst"},
    {"Phase Detector", "/usr/lib/vst/lsp-plugins/phase-detector.so", "lsp-plugins-vst"},
};

struct Pairing {
    const char* bundle;
    const char* peer;
    Floor floor;
};
// A bundle built but not listed here is timed beside the copy floor, without a peer.
const Pairing kPairings[] = {
    {"binaural-vst", "ZamHeadX2", Floor::FftConvolution},
    {"quenmire-vst", "Loudness Compensator Stereo", Floor::Spectral},
    {"halvorn-vst", "Loudness Compensator Stereo", Floor::Spectral},
    {"halvorn-au", "Loudness Compensator Stereo", Floor::Spectral},
    {"compand-au", "LSP Compressor Stereo", Floor::OnePole},
    {"compand-vst", "LSP Compressor Stereo", Floor::OnePole},
    {"skelwing-au", "MaPitchshift", Floor::FractionalDelay},
    {"skelwing-vst", "MaPitchshift", Floor::FractionalDelay},
    {"vossker-au", "ZamGrains", Floor::FractionalDelay},
    {"delay-au", "ZamDelay", Floor::FractionalDelay},
    {"orvane-au", "Phase Detector", Floor::L1},
    {"orvane-vst", "Phase Detector", Floor::L1},
    {"matrix-au", "Ping Pong Pan", Floor::L1},
    {"matrix-vst", "Ping Pong Pan", Floor::L1},
    {"decimate-au", "MaBitcrush", Floor::L1},
    {"tessaly-au", "ZamAutoSat", Floor::Polynomial},
};

// Parameters set before timing where a bundle's defaults would not exercise the load its goal is
// written for: vossker-au with all eight grain slots busy (long grains started with spread, more
// often than they end), as in bench/vossker.
struct Setting {
    const char* bundle;
    AudioUnitParameterID id;
    float value;
};
const Setting kSettings[] = {
    // clang-format off
    {"vossker-au", 0, 200},   // time, ms
    {"vossker-au", 2, 50},    // feedback
    {"vossker-au", 3, 50},    // grain size
    {"vossker-au", 4, 200},   // density
    {"vossker-au", 5, 100},   // g start vari
    {"vossker-au", 7, 1},     // oct vari
    {"vossker-au", 10, 5000}, // filter freq
    {"vossker-au", 12, 50},   // mix
    {"vossker-au", 20, 1},    // pitch 7
    // clang-format on
};

// Programs chosen before timing a VST bundle, for the same reason: halvorn-vst starts on a 1 : 1 program,
// whose gain table is flat, while its goal is written for a table with steps that is searched per bin.
struct ProgramSetting {
    const char* bundle;
    VstInt32 program;
};
const ProgramSetting kPrograms[] = {
    {"halvorn-vst", 0},  // "Noise Reduction": threshold -30, expander 1 : 2.20
};

// Extra rows: a VST bundle timed a second time with these parameters set first, labelled in the format column.
// quenmire-vst's goal holds also with its LFO moving, when every target moves on every hop.
struct VstVariant {
    const char* bundle;
    const char* label;  // appended to the format, "vst+lfo"
    const char* note;   // printed under the table when the row is timed
    std::vector<std::pair<VstInt32, float>> params;
};
const VstVariant kVstVariants[] = {
    {"quenmire-vst", "lfo", "the LFO sweeping the morph at 2 Hz (\"filter lfo\" 0.2)", {{13, 0.2f}}},
};

const char* floorName(Floor f) {
    for (const auto& i : kFloors)
        if (i.kind == f) return i.name;
    return "?";
}

// ---- engines: anything that turns input blocks into output blocks ---------------------------

struct Engine {
    virtual ~Engine() = default;
    // Runs one block: `in` has ins() channels, `out` outs() channels, `frames` each.
    virtual void run(float** in, float** out, size_t frames) = 0;
    virtual size_t ins() const = 0;
    virtual size_t outs() const = 0;
};

class VstEngine : public Engine {
public:
    explicit VstEngine(std::unique_ptr<Vst2Plugin> p, size_t block) : p_(std::move(p)) {
        p_->open();
        p_->setSampleRate(kRate);
        p_->setBlockSize(VstInt32(block));
        p_->resume();
    }
    ~VstEngine() override { p_->suspend(); }
    void setProgram(VstInt32 program) { p_->setProgram(program); }
    void setParam(VstInt32 index, float value) { p_->setParam(index, value); }
    void run(float** in, float** out, size_t frames) override {
        p_->processReplacing(in, out, VstInt32(frames));
        p_->advance(VstInt32(frames));
    }
    size_t ins() const override { return size_t(std::max(p_->numInputs(), 0)); }
    size_t outs() const override { return size_t(std::max(p_->numOutputs(), 0)); }

private:
    std::unique_ptr<Vst2Plugin> p_;
};

class RtasEngine : public Engine {
public:
    explicit RtasEngine(std::unique_ptr<RtasProcess> p) : p_(std::move(p)) {}
    void run(float** in, float** out, size_t frames) override { p_->render(in, out, int32_t(frames)); }
    size_t ins() const override { return size_t(std::max(p_->numInputs(), 0)); }
    size_t outs() const override { return size_t(std::max(p_->numOutputs(), 0)); }

private:
    std::unique_ptr<RtasProcess> p_;
};

class AuEngine : public Engine {
public:
    AuEngine(std::unique_ptr<AUUnit> u, UInt32 ins, UInt32 outs) : u_(std::move(u)), ins_(ins), outs_(outs) {}
    void run(float** in, float** out, size_t frames) override { u_->render(in, ins_, out, outs_, UInt32(frames)); }
    size_t ins() const override { return ins_; }
    size_t outs() const override { return outs_; }

private:
    std::unique_ptr<AUUnit> u_;
    UInt32 ins_, outs_;
};

// The floors: plain loops, stereo in, stereo out.
class FloorEngine : public Engine {
public:
    explicit FloorEngine(Floor kind) : kind_(kind) {
        if (kind == Floor::Spectral || kind == Floor::FftConvolution) {
            setup_ = create_fftsetup(10, kFFTRadix2);
            for (int c = 0; c < 2; ++c) {
                history_[c].assign(1024, 0.0f);
                re_[c].assign(512, 0.0f);
                im_[c].assign(512, 0.0f);
                acc_[c].assign(1024, 0.0f);
            }
            response_.assign(256, 0.25f);
        }
        if (kind == Floor::FractionalDelay)
            for (auto& line : line_) line.assign(kLine, 0.0f);
    }
    ~FloorEngine() override { destroy_fftsetup(setup_); }
    size_t ins() const override { return 2; }
    size_t outs() const override { return 2; }

    void run(float** in, float** out, size_t frames) override {
        switch (kind_) {
        case Floor::Copy:
            for (int c = 0; c < 2; ++c) std::memcpy(out[c], in[c], frames * sizeof(float));
            break;
        case Floor::L1: {
            float sum = 0.0f;
            for (int c = 0; c < 2; ++c)
                for (size_t n = 0; n < frames; ++n) sum += std::fabs(in[c][n]);
            out[0][0] = sum;
            break;
        }
        case Floor::OnePole:
            // A level follower, the recursion every compander runs per sample.
            for (int c = 0; c < 2; ++c) {
                float y = state_[c];
                for (size_t n = 0; n < frames; ++n) {
                    y += 0.001f * (std::fabs(in[c][n]) - y);
                    out[c][n] = in[c][n] * y;
                }
                state_[c] = y;
            }
            break;
        case Floor::Polynomial:
            // A sixth-degree shaping curve by Horner's rule.
            for (int c = 0; c < 2; ++c)
                for (size_t n = 0; n < frames; ++n) {
                    const float x = in[c][n];
                    out[c][n] =
                        ((((((0.01f * x + 0.02f) * x - 0.05f) * x + 0.1f) * x - 0.2f) * x + 0.5f) * x + 0.9f) * x;
                }
            break;
        case Floor::FractionalDelay:
            // One write and one linearly interpolated read at a moving distance per channel and sample.
            for (int c = 0; c < 2; ++c) {
                float* line = line_[c].data();
                size_t w = write_;
                double d = delay_;
                for (size_t n = 0; n < frames; ++n) {
                    line[w] = in[c][n];
                    d += 0.0001;
                    if (d > 40000.0) d = 100.0;
                    const double r = double(w) + double(kLine) - d;
                    const size_t i = size_t(r) & (kLine - 1);
                    const float f = float(r - std::floor(r));
                    out[c][n] = line[i] + f * (line[(i + 1) & (kLine - 1)] - line[i]);
                    w = (w + 1) & (kLine - 1);
                }
                if (c == 1) {
                    write_ = w;
                    delay_ = d;
                }
            }
            break;
        case Floor::Spectral: hops(in, out, frames, 128, [&](int c) { spectralHop(c); }); break;
        case Floor::FftConvolution:
            hops(in, out, frames, 128, [&](int c) {
                if (c == 0) convolutionHop();
            });
            break;
        }
    }

private:
    static constexpr size_t kLine = 1 << 16;

    // Gathers `hop` samples per channel, then runs `work` for each channel; output is the history's tail.
    template <class Work>
    void hops(float** in, float** out, size_t frames, size_t hop, Work work) {
        for (size_t n = 0; n < frames; ++n) {
            for (int c = 0; c < 2; ++c) {
                history_[c][fill_] = in[c][n];
                out[c][n] = acc_[c][fill_];
            }
            if (++fill_ == hop) {
                fill_ = 0;
                for (int c = 0; c < 2; ++c) work(c);
            }
        }
    }
    void spectralHop(int c) {
        for (size_t k = 0; k < 512; ++k) re_[c][k] = history_[c][2 * k], im_[c][k] = history_[c][2 * k + 1];
        DSPSplitComplex s{re_[c].data(), im_[c].data()};
        fft_zrip(setup_, &s, 1, 10, FFT_FORWARD);
        fft_zrip(setup_, &s, 1, 10, FFT_INVERSE);
        for (size_t k = 0; k < 128; ++k) acc_[c][k] = re_[c][k / 2] * (1.0f / 2048.0f);
    }
    // One transform of the (mono) input block, then per ear a product with a response and the
    // transform back.
    void convolutionHop() {
        for (size_t k = 0; k < 128; ++k) re_[0][k] = history_[0][2 * k], im_[0][k] = history_[0][2 * k + 1];
        DSPSplitComplex in{re_[0].data(), im_[0].data()};
        fft_zrip(setup_, &in, 1, 8, FFT_FORWARD);
        for (int ear = 0; ear < 2; ++ear) {
            float* re = re_[1].data();
            float* im = im_[1].data();
            for (size_t k = 0; k < 128; ++k) {
                const float a = re_[0][k], b = im_[0][k], x = response_[2 * k], y = response_[2 * k + 1];
                re[k] = a * x - b * y;
                im[k] = a * y + b * x;
            }
            DSPSplitComplex s{re, im};
            fft_zrip(setup_, &s, 1, 8, FFT_INVERSE);
            for (size_t k = 0; k < 128; ++k) acc_[ear][k] = re[k / 2] * (1.0f / 512.0f);
        }
    }

    Floor kind_;
    FFTSetup setup_ = nullptr;
    std::vector<float> history_[2], re_[2], im_[2], acc_[2], line_[2], response_;
    size_t fill_ = 0, write_ = 0;
    double delay_ = 100.0;
    float state_[2] = {0.0f, 0.0f};
};

// ---- the run --------------------------------------------------------------------------------

struct Timed {
    std::string name, format, channels, note;
    std::unique_ptr<Engine> engine;
    std::vector<double> nsPerFrame;  // one per round
    double median() const {
        if (nsPerFrame.empty()) return NAN;
        std::vector<double> v = nsPerFrame;
        std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
        return v[v.size() / 2];
    }
};

std::string channelText(const Engine& e) { return std::to_string(e.ins()) + "->" + std::to_string(e.outs()); }

struct Built {
    std::string name, format, path;
};

std::vector<Built> builtBundles() {
    std::vector<Built> out;
    std::ifstream list(std::string(TAMBLOR_BUILD_DIR) + "/bundles.txt");
    std::string line;
    while (std::getline(list, line)) {
        std::istringstream ls(line);
        Built b;
        if (ls >> b.name >> b.format >> b.path && std::filesystem::exists(b.path)) out.push_back(b);
    }
    return out;
}

// Opens a bundle in one format; null with `error` set when that format does not take it.
// `variant` (VST only) names the parameters set after the program.
std::unique_ptr<Engine> openOurs(const Built& b, const std::string& format, size_t block, std::string& error,
                                 const VstVariant* variant = nullptr) {
    if (format == "vst") {
        auto p = Vst2Plugin::load(b.path, error);
        if (!p) return nullptr;
        auto e = std::make_unique<VstEngine>(std::move(p), block);
        for (const auto& s : kPrograms)
            if (b.name == s.bundle) e->setProgram(s.program);
        if (variant)
            for (const auto& [index, value] : variant->params) e->setParam(index, value);
        return e;
    }
    if (format == "rtas") {
        auto p = rtasOpenProcess(b.path, -1, 2, kRate, error);
        return p ? std::make_unique<RtasEngine>(std::move(p)) : nullptr;
    }
    auto bundle = AUBundle::load(b.path, error);
    if (!bundle) return nullptr;
    auto u = AUUnit::open(bundle, error);
    if (!u) return nullptr;
    auto [nIn, nOut] = u->chooseChannels(2);
    if (u->setFormat(kRate, nIn, nOut) != noErr || u->setMaxFrames(UInt32(block)) != noErr ||
        u->initialize() != noErr) {
        error = "the unit refuses 44100 Hz, " + std::to_string(nIn) + "->" + std::to_string(nOut) + ", blocks of " +
                std::to_string(block);
        return nullptr;
    }
    for (const auto& s : kSettings)
        if (b.name == s.bundle) u->setParameter(s.id, s.value);
    return std::make_unique<AuEngine>(std::move(u), nIn, nOut);
}

// True when `name` is one of the comma-separated names in `list` (an empty list takes every name).
bool listed(const std::string& list, const std::string& name) {
    if (list.empty()) return true;
    std::istringstream ls(list);
    std::string item;
    while (std::getline(ls, item, ','))
        if (item == name) return true;
    return false;
}

bool parseArg(int& i, int argc, char** argv, const char* name, double& value) {
    if (std::strcmp(argv[i], name) != 0 || i + 1 >= argc) return false;
    value = std::atof(argv[++i]);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    double block = 512, rounds = 11, seconds = 2;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
            only = argv[++i];
            continue;
        }
        if (!parseArg(i, argc, argv, "--block", block) && !parseArg(i, argc, argv, "--rounds", rounds) &&
            !parseArg(i, argc, argv, "--seconds", seconds)) {
            std::fprintf(stderr,
                         "usage: bench_peers [--block N] [--rounds N] [--seconds S] [--only BUNDLE[,BUNDLE...]]\n");
            return 2;
        }
    }
    const size_t blockFrames = size_t(std::clamp(block, 1.0, 8192.0));
    const int roundCount = int(std::clamp(rounds, 1.0, 1000.0));
    const size_t blocks = std::max<size_t>(1, size_t(std::clamp(seconds, 0.01, 60.0) * kRate) / blockFrames);

    std::vector<std::string> skipped;
    std::vector<Timed> timed;
    std::map<std::string, size_t> peerRow, floorRow;
    auto add = [&](std::string name, std::string format, std::unique_ptr<Engine> e) {
        Timed t;
        t.name = std::move(name);
        t.format = std::move(format);
        t.channels = channelText(*e);
        t.engine = std::move(e);
        timed.push_back(std::move(t));
        return timed.size() - 1;
    };

    // Ours, in every format each bundle serves.
    const auto built = builtBundles();
    for (const auto& b : built) {
        if (!listed(only, b.name)) continue;
        std::vector<std::string> formats;
        if (b.format == "au")
            formats = {"au"};
        else
            formats = {"vst", "rtas"};
        for (const auto& f : formats) {
            if (f == "rtas" && !RtasModule::exportsEntries(b.path)) continue;
            std::string error;
            auto e = openOurs(b, f, blockFrames, error);
            if (!e) {
                skipped.push_back(b.name + " (" + f + "): " + error);
                continue;
            }
            add(b.name, f, std::move(e));
            if (f != "vst") continue;
            for (const auto& v : kVstVariants) {
                if (b.name != v.bundle) continue;
                auto ev = openOurs(b, f, blockFrames, error, &v);
                if (ev)
                    add(b.name, f + "+" + v.label, std::move(ev));
                else
                    skipped.push_back(b.name + " (" + f + "+" + v.label + "): " + error);
            }
        }
    }
    for (const auto& p : kPairings)
        if (listed(only, p.bundle) &&
            std::none_of(built.begin(), built.end(), [&](const Built& b) { return b.name == p.bundle; }))
            skipped.push_back(std::string(p.bundle) + ": not built yet");
    // The peers and floors the built bundles are paired with (all peers when none is built).
    auto pairingOf = [](const std::string& bundle) -> const Pairing* {
        for (const auto& p : kPairings)
            if (bundle == p.bundle) return &p;
        return nullptr;
    };
    const size_t ours = timed.size();
    for (const auto& peer : kPeers) {
        bool wanted = ours == 0;
        for (size_t i = 0; i < ours; ++i)
            if (const Pairing* p = pairingOf(timed[i].name); p && std::string(p->peer) == peer.name) wanted = true;
        if (!wanted) continue;
        if (!std::filesystem::exists(peer.path)) {
            skipped.push_back(std::string(peer.name) + ": not installed (Debian package " + peer.package +
                              ", installed by scripts/deps)");
            continue;
        }
        std::string error;
        auto p = Vst2Plugin::load(peer.path, error);
        if (!p) {
            skipped.push_back(std::string(peer.name) + ": " + error);
            continue;
        }
        peerRow[peer.name] = add(peer.name, "peer", std::make_unique<VstEngine>(std::move(p), blockFrames));
    }
    for (size_t i = 0; i < ours; ++i) {
        const Pairing* p = pairingOf(timed[i].name);
        const Floor f = p ? p->floor : Floor::Copy;
        if (!floorRow.count(floorName(f)))
            floorRow[floorName(f)] = add(floorName(f), "floor", std::make_unique<FloorEngine>(f));
    }

    // The same music-like stereo signal for everyone: two tones and soft noise.
    const size_t span = blocks * blockFrames;
    std::vector<float> source[2];
    std::mt19937 rng(7);
    std::normal_distribution<float> noise(0.0f, 0.05f);
    for (int c = 0; c < 2; ++c) {
        source[c].resize(span);
        for (size_t n = 0; n < span; ++n)
            source[c][n] =
                0.3f * std::sin(0.0627f * float(n) + float(c)) + 0.2f * std::sin(0.0031f * float(n)) + noise(rng);
    }
    size_t maxIn = 2, maxOut = 2;
    for (const auto& t : timed) maxIn = std::max(maxIn, t.engine->ins()), maxOut = std::max(maxOut, t.engine->outs());
    std::vector<std::vector<float>> inBuf(maxIn, std::vector<float>(blockFrames)),
        outBuf(maxOut, std::vector<float>(blockFrames));
    std::vector<float*> inPtr, outPtr;
    for (auto& b : inBuf) inPtr.push_back(b.data());
    for (auto& b : outBuf) outPtr.push_back(b.data());

    auto runOnce = [&](Timed& t) {
        const auto start = std::chrono::steady_clock::now();
        for (size_t k = 0; k < blocks; ++k) {
            // Copying the input in is part of every engine's time alike (a host does the same).
            for (size_t c = 0; c < t.engine->ins(); ++c)
                std::memcpy(inPtr[c], source[std::min<size_t>(c, 1)].data() + k * blockFrames,
                            blockFrames * sizeof(float));
            t.engine->run(inPtr.data(), outPtr.data(), blockFrames);
        }
        const auto ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        return ns / double(span);
    };
    for (auto& t : timed) runOnce(t);  // warm up: tables built, pages touched
    for (int r = 0; r < roundCount; ++r)
        for (auto& t : timed) t.nsPerFrame.push_back(runOnce(t));

    std::printf(
        "Side by side: 44.1 kHz, blocks of %zu, %.2f s of audio per round, median of %d interleaved rounds;\n"
        "ns per frame of the engine's channels (in->out). x peer / x floor: our time over theirs.\n\n",
        blockFrames, double(span) / kRate, roundCount);
    std::printf("%-14s %-7s %-5s %9s   %-28s %-5s %9s %7s   %-12s %9s %7s\n", "bundle", "fmt", "ch", "ns/frame", "peer",
                "ch", "ns/frame", "x peer", "floor", "ns/frame", "x floor");
    for (size_t i = 0; i < ours; ++i) {
        const Timed& t = timed[i];
        const Pairing* p = pairingOf(t.name);
        const double mine = t.median();
        std::printf("%-14s %-7s %-5s %9.2f   ", t.name.c_str(), t.format.c_str(), t.channels.c_str(), mine);
        if (p && peerRow.count(p->peer)) {
            const Timed& peer = timed[peerRow[p->peer]];
            std::printf("%-28s %-5s %9.2f %7.3f   ", peer.name.c_str(), peer.channels.c_str(), peer.median(),
                        mine / peer.median());
        } else {
            std::printf("%-28s %-5s %9s %7s   ", p ? p->peer : "(no peer)", "", "-", "-");
        }
        const Timed& fl = timed[floorRow[floorName(p ? p->floor : Floor::Copy)]];
        std::printf("%-12s %9.2f %7.2f\n", fl.name.c_str(), fl.median(), mine / fl.median());
    }
    if (ours == 0) {
        std::printf("(no bundle of ours built)\n");
        for (const auto& [name, row] : peerRow)
            std::printf("%-14s %-7s %-5s %9s   %-28s %-5s %9.2f\n", "", "", "", "", name.c_str(),
                        timed[row].channels.c_str(), timed[row].median());
    }
    for (const auto& v : kVstVariants)
        if (std::any_of(timed.begin(), timed.begin() + long(ours), [&](const Timed& t) {
                return t.name == v.bundle && t.format == std::string("vst+") + v.label;
            }))
            std::printf("\n%s vst+%s: %s.\n", v.bundle, v.label, v.note);
    for (const auto& peer : kPeers)
        if (peer.note && peerRow.count(peer.name)) std::printf("\n%s: %s.\n", peer.name, peer.note);
    if (!skipped.empty()) {
        std::printf("\nskipped:\n");
        for (const auto& s : skipped) std::printf("  %s\n", s.c_str());
    }
    return 0;
}
