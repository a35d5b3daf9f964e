#pragma once
// A spectral VST effect as its tests drive it: made without a host, its parameter texts as strings, and
// hops of stereo noise run through processReplacing.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "audioeffectx.h"
#include "testsupport.h"

namespace tamblor::test {

// Effect: the effect class (constructed from a host callback, a program count and a parameter count).
// RightSeedStep: how far the right channel's noise seed lies from the left's.
template <class Effect, uint32_t RightSeedStep>
struct SpectVstEffect : Effect {
    explicit SpectVstEffect(int programs = 8) : Effect(nullptr, programs, 14) {}
    std::string display(int index) {
        char t[64] = "untouched";
        this->getParameterDisplay(index, t);
        return t;
    }
    std::string label(int index) {
        char t[64] = "untouched";
        this->getParameterLabel(index, t);
        return t;
    }
    std::string name(int index) {
        char t[64] = "untouched";
        this->getParameterName(index, t);
        return t;
    }
    // A block of no frames: the engine takes what the host set since the last block, as it does at the start
    // of every block.
    void settle() { this->processReplacing(nullptr, nullptr, 0); }
    // Runs n hops (128 frames each) of stereo noise of the given level through the effect.
    void hops(int n, float level = 0.0f, uint32_t seed = 1) { played(n, level, seed); }
    // The same, answering what it played: each hop's left frames, then its right ones.
    std::vector<float> played(int n, float level = 0.0f, uint32_t seed = 1) {
        std::vector<float> l(128), r(128), ol(128), orr(128), all;
        Noise a(seed, level), b(seed + RightSeedStep, level);
        for (int h = 0; h < n; ++h) {
            a.fill(l);
            b.fill(r);
            float* in[2] = {l.data(), r.data()};
            float* out[2] = {ol.data(), orr.data()};
            this->processReplacing(in, out, 128);
            all.insert(all.end(), ol.begin(), ol.end());
            all.insert(all.end(), orr.begin(), orr.end());
        }
        return all;
    }
    // The bank chunk as the host gets it.
    std::vector<uint8_t> bank() {
        void* data = nullptr;
        const VstInt32 size = this->getChunk(&data, false);
        const auto* bytes = static_cast<const uint8_t*>(data);
        return size > 0 && bytes ? std::vector<uint8_t>(bytes, bytes + size) : std::vector<uint8_t>();
    }
};

// The orders in which hosts restore a saved bank into a new instance.
enum class BankRestore {
    // Ardour 7: every saved parameter value in index order, effMainsChanged(1), effSetProgram(program)
    // without a bracket, effSetChunk with the whole bank, then effMainsChanged off and on.
    Ardour,
    // A .fxb file: the bank, then the program the file names.
    Fxb,
    // A host that keeps the chunk alone.
    BankAlone,
};
inline const char* restoreName(BankRestore order) {
    return order == BankRestore::Ardour ? "Ardour's order"
           : order == BankRestore::Fxb  ? "the .fxb order"
                                        : "the bank alone";
}
// Restores `bank`, saved on `program` with the parameter `values` a host read then, as `order` does.
template <class Fx>
void restoreBank(Fx& fx, BankRestore order, std::vector<uint8_t> bank, const std::vector<float>& values,
                 int32_t program) {
    if (order == BankRestore::Ardour) {
        for (size_t i = 0; i < values.size(); ++i) fx.setParameter(VstInt32(i), values[i]);
        fx.dispatcher(effMainsChanged, 0, 1, nullptr, 0);
        fx.dispatcher(effSetProgram, 0, program, nullptr, 0);
    }
    fx.dispatcher(effSetChunk, 0, VstIntPtr(bank.size()), bank.data(), 0);
    if (order == BankRestore::Fxb) {
        fx.dispatcher(effBeginSetProgram, 0, 0, nullptr, 0);
        fx.dispatcher(effSetProgram, 0, program, nullptr, 0);
        fx.dispatcher(effEndSetProgram, 0, 0, nullptr, 0);
    }
    if (order == BankRestore::Ardour) {
        fx.dispatcher(effMainsChanged, 0, 0, nullptr, 0);
        fx.dispatcher(effMainsChanged, 0, 1, nullptr, 0);
    }
}

// The largest step between neighbouring output samples (either channel) after each bypass switch: a stereo
// sine of `level` at `hz` (at 44.1 kHz) runs through the effect in blocks of 256, bypass goes on before frame
// `on` and off before frame `off`, and each switch is judged over the `span` frames that follow it (the switch
// acts at the next hop; leaving bypass may take a frame to settle). A sine alone steps by at most
// 2·level·sin(π·hz/44100); `processed` is the largest step over the `span` frames before bypass goes on.
struct BypassSteps {
    double on = 0, off = 0, sine = 0, processed = 0;
};
template <class Fx>
BypassSteps bypassSwitchSteps(Fx& fx, size_t on, size_t off, size_t total, double hz = 1000.0, float level = 0.5f,
                              size_t span = 2048) {
    const double pi = 3.14159265358979323846;
    std::vector<float> inL(total), inR(total), outL(total), outR(total);
    for (size_t i = 0; i < total; ++i) {
        inL[i] = float(level * std::sin(2 * pi * hz * double(i) / 44100.0));
        inR[i] = float(level * std::sin(2 * pi * hz * double(i) / 44100.0 + 1.0));
    }
    for (size_t pos = 0; pos < total;) {
        if (pos == on) fx.setBypass(true);
        if (pos == off) fx.setBypass(false);
        size_t n = std::min<size_t>(256, total - pos);
        if (pos < on)
            n = std::min(n, on - pos);
        else if (pos < off)
            n = std::min(n, off - pos);
        float* ins[2] = {inL.data() + pos, inR.data() + pos};
        float* outs[2] = {outL.data() + pos, outR.data() + pos};
        fx.processReplacing(ins, outs, int32_t(n));
        pos += n;
    }
    auto largest = [&](size_t from) {
        double s = 0;
        for (size_t i = std::max<size_t>(from, 1); i < std::min(total, from + span); ++i)
            s = std::max({s, std::fabs(double(outL[i]) - outL[i - 1]), std::fabs(double(outR[i]) - outR[i - 1])});
        return s;
    };
    return {largest(on), largest(off), 2.0 * level * std::sin(pi * hz / 44100.0), largest(on - std::min(on, span))};
}

}  // namespace tamblor::test
