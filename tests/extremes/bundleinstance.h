#pragma once
// One instance of a bundle in one of the formats it serves, driven as the tamblor host drives it: its
// parameters (VST: 0..1; RTAS: the controls' 32-bit values; AudioUnit: the values in the parameter
// info's range) and its audio in blocks.
#include <AudioToolbox/AudioToolbox.h>
#include <AudioUnit/AudioUnit.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "auhost.h"
#include "rtascommands.h"
#include "rtasplugin.h"
#include "testsupport.h"
#include "vst2plugin.h"

namespace tamblor::test {

enum class Format { vst, rtas, au };

inline const char* formatName(Format f) { return f == Format::vst ? "vst" : f == Format::rtas ? "rtas" : "au"; }

// A parameter as its format states it: the range of the values it takes.
struct Control {
    int32_t index = 0;  // VST parameter index, RTAS control index, AudioUnit parameter id
    std::string name;
    double min = 0, max = 1;
    // RTAS only: the control's display range, in which valueFromNumber takes numbers.
    double displayMin = 0, displayMax = 0;
};

class BundleInstance {
public:
    virtual ~BundleInstance() = default;
    // Opens `path` in `format` at `rate`, with `channels` in and out where the format lets the host choose
    // (RTAS: the effect type with that many inputs; AudioUnit: the configuration chosen for that many).
    static std::unique_ptr<BundleInstance> open(const std::string& path, Format format, double rate, int channels,
                                                std::string& error, size_t maxBlock = 512);

    virtual std::vector<Control> controls() = 0;
    // VST: the 0..1 value; RTAS: the 32-bit control value; AudioUnit: the parameter's own value.
    virtual void set(int32_t index, double value) = 0;
    // RTAS only: the control value that shows `number` on the control's display scale.
    virtual int32_t valueFromNumber(int32_t, double) { return 0; }
    // The parameter with this name, -1 when there is none.
    int32_t find(const std::string& name) {
        for (const auto& c : controls())
            if (c.name == name) return c.index;
        return -1;
    }
    // The tempo the host reports, in beats per minute.
    virtual void setTempo(double bpm) = 0;
    virtual size_t inputs() const = 0;
    virtual size_t outputs() const = 0;
    // One block; `in` holds inputs() channels, `out` outputs() channels.
    virtual void render(const float* const* in, float* const* out, size_t frames) = 0;
};

namespace detail {

class VstInstance : public BundleInstance {
public:
    explicit VstInstance(std::unique_ptr<host::Vst2Plugin> p, double rate, size_t block) : p_(std::move(p)) {
        p_->open();
        p_->setSampleRate(rate);
        p_->setBlockSize(VstInt32(block));
        p_->resume();
    }
    ~VstInstance() override { p_->suspend(); }
    std::vector<Control> controls() override {
        std::vector<Control> out;
        for (VstInt32 i = 0; i < p_->numParams(); ++i) out.push_back({i, p_->paramName(i), 0.0, 1.0});
        return out;
    }
    void set(int32_t index, double value) override { p_->setParam(index, float(value)); }
    void setTempo(double bpm) override { p_->setTempo(bpm); }
    size_t inputs() const override { return size_t(std::max(p_->numInputs(), 0)); }
    size_t outputs() const override { return size_t(std::max(p_->numOutputs(), 0)); }
    void render(const float* const* in, float* const* out, size_t frames) override {
        p_->processReplacing(const_cast<float**>(in), const_cast<float**>(out), VstInt32(frames));
        p_->advance(VstInt32(frames));
    }

private:
    std::unique_ptr<host::Vst2Plugin> p_;
};

class RtasInstance : public BundleInstance {
public:
    explicit RtasInstance(std::unique_ptr<host::RtasProcess> p) : p_(std::move(p)) {}
    std::vector<Control> controls() override {
        std::vector<Control> out;
        for (const auto& c : p_->controls()) {
            std::string name = c.longName;
            out.push_back({c.index, name, double(INT32_MIN), double(INT32_MAX), c.info.min, c.info.max});
        }
        return out;
    }
    void set(int32_t index, double value) override { p_->setControl(index, int32_t(value)); }
    void setTempo(double bpm) override { p_->host().tempo = bpm; }
    int32_t valueFromNumber(int32_t index, double number) override {
        int32_t v = 0;
        p_->valueFromNumber(index, number, &v);
        return v;
    }
    size_t inputs() const override { return size_t(std::max(p_->numInputs(), 0)); }
    size_t outputs() const override { return size_t(std::max(p_->numOutputs(), 0)); }
    void render(const float* const* in, float* const* out, size_t frames) override {
        p_->render(in, out, int32_t(frames));
    }

private:
    std::unique_ptr<host::RtasProcess> p_;
};

class AuInstance : public BundleInstance {
public:
    AuInstance(std::unique_ptr<host::AUUnit> u, UInt32 ins, UInt32 outs) : u_(std::move(u)), ins_(ins), outs_(outs) {}
    std::vector<Control> controls() override {
        std::vector<Control> out;
        for (const auto& p : u_->parameters())
            out.push_back({int32_t(p.id), p.name, double(p.info.minValue), double(p.info.maxValue)});
        return out;
    }
    void set(int32_t index, double value) override { u_->setParameter(AudioUnitParameterID(index), float(value)); }
    void setTempo(double bpm) override { u_->setTempo(bpm); }
    size_t inputs() const override { return ins_; }
    size_t outputs() const override { return outs_; }
    void render(const float* const* in, float* const* out, size_t frames) override {
        u_->render(in, ins_, out, outs_, UInt32(frames));
    }

private:
    std::unique_ptr<host::AUUnit> u_;
    UInt32 ins_, outs_;
};

}  // namespace detail

inline std::unique_ptr<BundleInstance> BundleInstance::open(const std::string& path, Format format, double rate,
                                                            int channels, std::string& error, size_t maxBlock) {
    if (format == Format::vst) {
        host::Vst2HostSettings settings;
        settings.sampleRate = rate;
        settings.blockSize = VstInt32(maxBlock);
        auto p = host::Vst2Plugin::load(path, error, settings);
        if (!p) return nullptr;
        return std::make_unique<detail::VstInstance>(std::move(p), rate, maxBlock);
    }
    if (format == Format::rtas) {
        auto p = host::rtasOpenProcess(path, -1, size_t(channels), rate, error);
        if (!p) return nullptr;
        return std::make_unique<detail::RtasInstance>(std::move(p));
    }
    // Each bundle stays loaded for the test program's life, as in a host: its tables are made once, and
    // it is never unloaded under what it allocated.
    static auto* loaded = new std::map<std::string, std::shared_ptr<host::AUBundle>>;
    std::shared_ptr<host::AUBundle>& bundle = (*loaded)[path];
    if (!bundle) bundle = host::AUBundle::load(path, error);
    if (!bundle) return nullptr;
    auto u = host::AUUnit::open(bundle, error);
    if (!u) return nullptr;
    const auto [ins, outs] = u->chooseChannels(UInt32(channels));
    if (u->setFormat(rate, ins, outs) != noErr || u->setMaxFrames(UInt32(maxBlock)) != noErr ||
        u->initialize() != noErr) {
        error = "the unit refuses " + std::to_string(rate) + " Hz with " + std::to_string(ins) + " in, " +
                std::to_string(outs) + " out";
        return nullptr;
    }
    return std::make_unique<detail::AuInstance>(std::move(u), ins, outs);
}

// Every bundle of the build in every format it serves: VST bundles as VST and, when they export the
// library's entries, as RTAS; AudioUnit bundles as AudioUnits.
struct BundleFormat {
    std::string name, path;
    Format format;
};
inline void PrintTo(const BundleFormat& b, std::ostream* os) { *os << b.name << " as " << formatName(b.format); }
inline std::vector<BundleFormat> bundleFormats() {
    std::vector<BundleFormat> out;
    for (const auto& b : bundles()) {
        if (b.format == "au") {
            out.push_back({b.name, b.path, Format::au});
            continue;
        }
        out.push_back({b.name, b.path, Format::vst});
        if (host::RtasModule::exportsEntries(b.path)) out.push_back({b.name, b.path, Format::rtas});
    }
    return out;
}

// Renders `in` (any number of channels; the instance takes as many as it has inputs, repeating the
// last) in blocks of `block`, and returns every output channel, which starts silent.
inline std::vector<std::vector<float>> renderAll(BundleInstance& b, const std::vector<std::vector<float>>& in,
                                                 size_t block) {
    const size_t frames = in.empty() ? 0 : in[0].size();
    std::vector<std::vector<float>> out(b.outputs(), std::vector<float>(frames, 0.0f));
    std::vector<const float*> ip(std::max<size_t>(b.inputs(), 1));
    std::vector<float*> op(std::max<size_t>(b.outputs(), 1));
    std::vector<float> spare(block, 0.0f);
    for (size_t off = 0; off < frames; off += block) {
        const size_t n = std::min(block, frames - off);
        for (size_t c = 0; c < ip.size(); ++c) ip[c] = in[std::min(c, in.size() - 1)].data() + off;
        for (size_t c = 0; c < op.size(); ++c) op[c] = c < out.size() ? out[c].data() + off : spare.data();
        b.render(ip.data(), op.data(), n);
    }
    return out;
}

}  // namespace tamblor::test
