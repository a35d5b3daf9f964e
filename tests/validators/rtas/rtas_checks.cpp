/*
 * Drives an RTAS plug-in through the host classes and returns the first broken rule as text, or an
 * empty string for a pass. The table at the end pairs each check's name with a function that takes
 * a bundle path and creates its own instances, so no check relies on an instance another one used.
 * Audio mostly goes through one helper that cuts a signal into blocks and collects the outputs
 * channel by channel. Where random values come from the test seed, failures that depend on them
 * carry that seed so the run can be repeated.
 */
#include "rtas_checks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "rtasplugin.h"
#ifdef RTAS_COUNT_ALLOCATIONS
#include "alloccount.h"
#endif
#include "testsupport.h"
#include "vst2plugin.h"

namespace tamblor::rtascheck {

using host::rtasError;
using host::RtasModule;
using host::RtasProcess;
using test::GuardedBuffer;
using test::Noise;

namespace {

constexpr int32_t kRate = 44100;

// Lets a return statement build its message in place: values are streamed into the temporary,
// which then converts to std::string without a cast.
struct Fail {
    std::ostringstream s;
    template <typename T>
    Fail& operator<<(const T& v) {
        s << v;
        return *this;
    }
    operator std::string() const { return s.str(); }
};

// An empty reason means a pass and must stay empty, since adding the seed would turn it into a
// failure.
std::string withSeed(const std::string& why) { return why.empty() ? why : why + " (" + test::seedText() + ")"; }

// Creates an instance of type 0. On failure the result is null and the callers return `error` as
// their reason, whether loading or creating went wrong.
std::unique_ptr<RtasProcess> make(const std::string& path, std::string& error, int32_t rate = kRate) {
    auto m = RtasModule::load(path, error);
    return m ? RtasProcess::create(m, 0, rate, error) : nullptr;
}

// Renders `frames` of `input` (mono, fed to every input) in blocks of `block`; the outputs planar.
std::string renderAll(RtasProcess& p, const std::vector<float>& input, size_t block,
                      std::vector<std::vector<float>>& out, bool inPlace = false) {
    // A plug-in that reports no inputs is still given one input channel, so the pointer array is
    // never empty.
    const size_t frames = input.size(), nIn = size_t(std::max(p.numInputs(), 1)), nOut = size_t(p.numOutputs());
    out.assign(nOut, std::vector<float>(frames));
    // Each channel is a private copy, so rendering in place overwrites these and not the caller's
    // signal.
    std::vector<std::vector<float>> in(nIn, input);
    for (size_t off = 0; off < frames; off += block) {
        // The last block may be shorter: 6000 frames in blocks of 137 make 43 full blocks and one
        // of 109.
        size_t n = std::min(block, frames - off);
        std::vector<const float*> ip;
        std::vector<float*> op;
        for (auto& c : in) ip.push_back(c.data() + off);
        for (size_t c = 0; c < nOut; ++c) {
            // In place, output c uses the memory of input c. Outputs beyond the number of inputs
            // have no partner and keep a buffer of their own.
            if (inPlace && c < nIn) {
                op.push_back(in[c].data() + off);
            } else {
                op.push_back(out[c].data() + off);
            }
        }
        int32_t err = p.render(ip.data(), op.data(), int32_t(n));
        if (err) return "render failed: " + rtasError(err);
        // Copied block by block, so `out` holds the result in both modes and callers can compare
        // them directly.
        if (inPlace)
            for (size_t c = 0; c < nOut && c < nIn; ++c) std::copy_n(in[c].data() + off, n, out[c].data() + off);
    }
    return "";
}

std::vector<float> noise(size_t frames, uint32_t seed, float amplitude = 0.5f) {
    std::vector<float> v(frames);
    Noise(seed, amplitude).fill(v);
    return v;
}

// Random values for every control but the master bypass, boundaries included.
void randomise(RtasProcess& p, Noise& rnd) {
    for (const auto& c : p.controls()) {
        // With the master bypass on, the effect's own processing would be hidden from the check.
        if (c.index == 1) continue;
        uint32_t r = rnd.nextInt();
        // Of the remainders 0 to 4, 0 gives the lowest value, 1 the highest and the other three a
        // second random draw: r = 10 gives INT32_MIN, r = 11 gives INT32_MAX, r = 12 draws again.
        int32_t v = r % 5 == 0 ? INT32_MIN : r % 5 == 1 ? INT32_MAX : int32_t(rnd.nextInt());
        p.setControl(c.index, v);
    }
}

// Reads the static description of the plug-in and a fresh instance's controls; no audio is
// rendered.
std::string identity(const std::string& path) {
    std::string error;
    auto p = make(path, error);
    if (!p) return error;
    const auto& g = p->module().group();
    if (std::string(g.names).empty() || std::string(g.names).find('\n') == std::string::npos)
        return "plug-in names are not 'long\\nshort...'";
    for (const auto& t : p->module().types())
        if (t.inputChannels < 1 || t.outputChannels < 1) return "a type with no input or output channels";
    auto controls = p->controls();
    // The list counts from 0 but control numbers from 1, so the first element is control 1, which
    // other checks switch by that number.
    if (controls.empty() || controls[0].info.id != 0x62797061u /* bypa */ || controls[0].info.kind != kRTASControlOnOff)
        return "control 1 is not the master bypass 'bypa'";
    for (const auto& c : controls) {
        const auto& i = c.info;
        std::string where = "control " + std::to_string(c.index) + " '" + c.longName + "'";
        if (c.longName.empty() || c.shortName.empty()) return where + ": name is not 'long\\nshort'";
        // Nothing has touched the instance yet, so its current value has to equal the declared
        // default exactly.
        if (i.value != i.defaultValue) return where + ": does not start at its default";
        // Written as a negation so that a NaN end fails too: comparisons with NaN are false. Equal
        // ends are accepted.
        if (i.kind != kRTASControlOnOff && !(i.min <= i.max)) return where + ": empty range";
        if ((i.kind == kRTASControlLinear || i.kind == kRTASControlLinearGain) && i.numSteps < 1)
            return where + ": no steps";
        // Both ends count as steps: a range of 1 to 4 needs 4 steps, not 3.
        if (i.kind == kRTASControlDiscrete && i.numSteps != int32_t(std::llround(i.max - i.min)) + 1)
            return where + ": step count does not match its range";
    }
    return "";
}

std::string lifecycle(const std::string& path) {
    std::string error;
    auto m = RtasModule::load(path, error);
    if (!m) return error;
    // Each of these instances is destroyed before the next is made, which exercises repeated
    // set-up and tear-down. The four that follow live side by side.
    for (int i = 0; i < 20; ++i)
        if (!RtasProcess::create(m, 0, kRate, error)) return "instance " + std::to_string(i) + ": " + error;
    std::vector<std::unique_ptr<RtasProcess>> many;
    for (int i = 0; i < 4; ++i) {
        many.push_back(RtasProcess::create(m, 0, kRate, error));
        if (!many.back()) return "instance " + std::to_string(i + 1) + " of 4 at once: " + error;
    }
    std::vector<float> in = noise(512, 3);
    std::vector<std::vector<float>> out;
    for (auto& p : many)
        if (std::string why = renderAll(*p, in, 128, out); !why.empty()) return why;
    // The host changes the sample rate between blocks.
    for (int32_t rate : {48000, 22050, 192000, 44100}) {
        // The rate changes on a running instance that has already rendered, without making it
        // again. The list ends at the rate it started with.
        if (int32_t err = many[0]->setSampleRate(rate))
            return "sample rate " + std::to_string(rate) + ": " + rtasError(err);
        // 137 does not divide 512, so each pass also ends in a short block, here 101 frames.
        if (std::string why = renderAll(*many[0], in, 137, out); !why.empty()) return why;
        for (const auto& c : out)
            if (!test::countValues(c).finite()) return "not finite after a change to " + std::to_string(rate) + " Hz";
    }
    // The last argument leaves out the host interface; the plug-in must still start and render
    // without it.
    auto noHost = RtasProcess::create(m, 0, kRate, error, false);
    if (!noHost) return "without a host interface: " + error;
    return renderAll(*noHost, in, 128, out);
}

// Takes numbers across each control's range to the 32-bit control value and back, and checks the
// ends, the order, the precision and the text.
std::string conversions(const std::string& path) {
    std::string error;
    auto p = make(path, error);
    if (!p) return error;
    for (const auto& c : p->controls()) {
        const auto& i = c.info;
        std::string where = "control " + std::to_string(c.index) + " '" + c.longName + "'";
        int32_t lo = 0, hi = 0;
        if (p->valueFromNumber(c.index, i.min, &lo) || p->valueFromNumber(c.index, i.max, &hi))
            return where + ": refuses its own range";
        // The ends must hit the extreme values exactly, so no part of the 32-bit span is left
        // outside the control's range.
        if (lo != INT32_MIN || hi != INT32_MAX) return where + ": the range does not map onto the whole value span";
        int32_t last = INT32_MIN;
        // The 101 evenly spaced points include both ends. On a range of 1 to 4, k = 50 asks for
        // 2.5.
        for (int k = 0; k <= 100; ++k) {
            double n = i.min + (i.max - i.min) * k / 100;
            int32_t v = 0;
            p->valueFromNumber(c.index, n, &v);
            // Equal neighbours are allowed, because a stepped control gives the same value for
            // several points.
            if (v < last) return where + ": not monotonic";
            last = v;
            double back = 0;
            std::string text;
            p->valueToText(c.index, v, text, &back);
            // Continuous kinds must come back almost exactly: a range of 200 allows an error of
            // 0.0002, and ranges below 1 are treated as 1. Other kinds may settle on the nearest
            // whole step, so 2.5 may return as 2 or 3.
            double tolerance =
                i.kind == kRTASControlLinear || i.kind == kRTASControlLinearGain || i.kind == kRTASControlLogTime
                    ? 1e-6 * std::max(1.0, std::fabs(i.max - i.min))
                    : 0.5;
            if (i.kind != kRTASControlOnOff && std::fabs(back - n) > tolerance)
                return where + ": " + std::to_string(n) + " comes back as " + std::to_string(back);
            if (text.empty()) return where + ": no text for a value";
        }
    }
    return "";
}

// Master bypass: every output is its input (the mono input for a mono effect) delayed by the reported latency.
std::string bypass(const std::string& path) {
    std::string error;
    auto p = make(path, error);
    if (!p) return error;
    if (int32_t err = p->setControl(1, INT32_MAX)) return "master bypass refused: " + rtasError(err);
    int32_t latency = 0;
    // Read after the bypass is switched on, so the comparison uses the delay reported in that
    // state.
    p->latency(&latency);
    std::vector<float> in = noise(4096, 5);
    std::vector<std::vector<float>> out;
    if (std::string why = renderAll(*p, in, 100, out); !why.empty()) return why;
    // The frames before the latency have no input to be compared with. With a latency of 64,
    // output frame 64 must equal input frame 0, bit for bit. One signal serves for every output
    // because each input was fed the same one.
    for (size_t c = 0; c < out.size(); ++c)
        for (size_t i = size_t(std::max(latency, 0)); i < in.size(); ++i)
            if (out[c][i] != in[i - size_t(latency)])
                return Fail() << "output " << c << " frame " << i << " is " << out[c][i] << ", not the input "
                              << latency << " frames earlier";
    return "";
}

std::string latencyConstant(const std::string& path) {
    std::string error;
    auto p = make(path, error);
    if (!p) return error;
    int32_t first = 0;
    p->latency(&first);
    // Also refuses absurd values: the upper limit is 1048576 frames.
    if (first < 0 || first > (1 << 20)) return Fail() << "latency " << first;
    std::vector<float> in = noise(4096, 9);
    // One instance goes through all the sizes, so the latency also has to survive a change of
    // block size in mid-run.
    for (size_t block : {1, 13, 64, 137, 512, 4096}) {
        // Three blocks of each size, cut to the signal's length: 13 gives 39 frames, while 4096
        // gets a single block.
        std::vector<float> part(in.begin(), in.begin() + long(std::min<size_t>(block * 3, in.size())));
        std::vector<std::vector<float>> out;
        if (std::string why = renderAll(*p, part, block, out); !why.empty()) return why;
        int32_t now = 0;
        p->latency(&now);
        if (now != first)
            return Fail() << "latency " << now << " after blocks of " << block << ", " << first << " before";
    }
    return "";
}

// The same control values give the same audio as the bundle's VST effect with parameter k = control k.
std::string rendersLikeVst(const std::string& path) {
    // A bundle without a VST entry has nothing to compare with and passes.
    if (!RtasModule::exports(path, "VSTPluginMain")) return "";
    std::string error;
    host::Vst2HostSettings settings;
    settings.sampleRate = kRate;
    settings.blockSize = 256;
    auto v = host::Vst2Plugin::load(path, error, settings);
    if (!v) return error;
    // The type with the effect's own channel counts, where there is one (a mono type may run the
    // effect on another path than a VST host's).
    auto m = RtasModule::load(path, error);
    if (!m) return error;
    // The first type with matching channel counts wins; without a match, type 0 is used.
    int32_t typeIndex = 0;
    for (size_t t = 0; t < m->types().size(); ++t)
        if (m->types()[t].inputChannels == v->numInputs() && m->types()[t].outputChannels == v->numOutputs()) {
            typeIndex = int32_t(t);
            break;
        }
    auto p = RtasProcess::create(m, typeIndex, kRate, error);
    if (!p) return error;
    v->open();
    v->setSampleRate(kRate);
    v->setBlockSize(256);
    Noise rnd(test::seed());
    auto controls = p->controls();
    // The process started its effect from the controls' defaults: the VST effect starts there too.
    auto copyAll = [&] {
        for (const auto& c : controls) {
            // Control k is copied to parameter k. The bypass is left out, as are controls whose
            // number the effect has no parameter for.
            if (c.index == 1 || c.index >= v->numParams()) continue;
            int32_t value = 0;
            p->control(c.index, &value);
            // Shifts the signed value to start at zero and scales it to 0..1: INT32_MIN gives 0, 0
            // gives about 0.5 and INT32_MAX gives 1. The value is narrowed to float first, which
            // rounds INT32_MAX up to 2147483648; the result still rounds to 1.
            v->setParam(c.index, float((double(float(value)) + 2147483648.0) / 4294967295.0));
        }
    };
    copyAll();
    for (const auto& c : controls) {
        if (c.index == 1 || c.info.kind == kRTASControlOnOff) continue;  // switches may start engines (learn, reset)
        p->setControl(c.index, int32_t(rnd.nextInt()));
    }
    // The second copy reads the values back from the process, not from the random draws, so both
    // sides run on what the process actually holds. It comes before resume(), so the effect starts
    // processing with these settings.
    copyAll();
    v->resume();
    std::vector<float> in = noise(8192, 13);
    std::vector<std::vector<float>> out;
    if (std::string why = renderAll(*p, in, 256, out); !why.empty()) return why;
    // The VST side gets every output its effect declares, as a VST host gives them.
    std::vector<std::vector<float>> vin(size_t(std::max(v->numInputs(), 1)), in),
        vout(std::max(out.size(), size_t(std::max(v->numOutputs(), 0))), std::vector<float>(in.size()));
    // 8192 is 32 blocks of 256, so the fixed block length never runs past the buffers. A different
    // signal length would have to stay a multiple of 256.
    for (size_t off = 0; off < in.size(); off += 256) {
        std::vector<float*> ip, op;
        for (auto& c : vin) ip.push_back(c.data() + off);
        for (auto& c : vout) op.push_back(c.data() + off);
        v->processReplacing(ip.data(), op.data(), 256);
    }
    // Compares only the outputs the RTAS type has; further VST outputs are rendered but not
    // judged. The tolerance of 1e-6 leaves room for rounding.
    for (size_t c = 0; c < out.size(); ++c)
        for (size_t i = 0; i < in.size(); ++i)
            if (std::fabs(out[c][i] - vout[c][i]) > 1e-6f)
                return withSeed(Fail() << "output " << c << " frame " << i << ": RTAS " << out[c][i] << ", VST "
                                       << vout[c][i]);
    return "";
}

// Each rate gets a new instance, which then runs through all block sizes and signals without a
// reset, so filters and delays carry over from one signal to the next.
std::string processing(const std::string& path) {
    Noise rnd(test::seed());
    for (int32_t rate : {22050, 44100, 48000, 96000, 192000}) {
        std::string error;
        auto m = RtasModule::load(path, error);
        if (!m) return error;
        auto p = RtasProcess::create(m, 0, rate, error);
        if (!p) return error;
        const size_t nIn = size_t(std::max(p->numInputs(), 1)), nOut = size_t(p->numOutputs());
        for (size_t block : {1, 13, 64, 137, 512, 4096, 8192}) {
            for (int signal = 0; signal < 4; ++signal) {
                // The buffers are exactly one block long, so a plug-in that writes past the end of
                // its block lands in the guard area that intact() checks.
                std::vector<GuardedBuffer<float>> in, out;
                for (size_t c = 0; c < nIn; ++c) in.emplace_back(block);
                for (size_t c = 0; c < nOut; ++c) out.emplace_back(block);
                for (auto& b : in) {
                    // Signal 0 is noise, 2 a constant full level and 3 a one in the first frame;
                    // signal 1 leaves the buffer as it was constructed.
                    if (signal == 0) Noise(rnd.nextInt()).fill(b.span());
                    if (signal == 2) std::fill(b.span().begin(), b.span().end(), 1.0f);
                    if (signal == 3) b[0] = 1.0f;
                }
                // Sizes rise from 1, so at each rate blocks of 1 and 13 run with the starting
                // values, and from 64 on the controls change before every block.
                if (block >= 64) randomise(*p, rnd);
                std::vector<const float*> ip;
                std::vector<float*> op;
                for (auto& b : in) ip.push_back(b.data());
                for (auto& b : out) op.push_back(b.data());
                if (int32_t err = p->render(ip.data(), op.data(), int32_t(block))) return "render: " + rtasError(err);
                for (size_t c = 0; c < nOut; ++c) {
                    // The modulo covers plug-ins with more outputs than inputs: with one input and
                    // two outputs, both rounds look at input 0.
                    if (!out[c].intact() || !in[c % nIn].intact())
                        return withSeed(Fail() << "wrote outside the buffers at " << rate << " Hz, block " << block);
                    if (!test::countValues(out[c].span()).finite())
                        return withSeed(Fail() << "output " << c << " not finite at " << rate << " Hz, block " << block
                                               << ", signal " << signal);
                }
            }
        }
    }
    return "";
}

std::string blockSplit(const std::string& path) {
    std::vector<float> in = noise(6000, 21);
    std::vector<std::vector<float>> whole, split, inPlace;
    std::string error;
    // An effect may ramp to its settings from where it starts by host block (part of some effects' design);
    // what must not depend on the host's blocks is the processing from then on. Every instance starts with
    // the same second in the same blocks.
    const std::vector<float> warm = noise(44100, 22);
    std::vector<std::vector<float>> warmOut;
    // Folds both kinds of failure into a null pointer with `error` set: an instance that could not
    // be made passes straight through, and one that fails to render the warm-up is dropped.
    auto warmed = [&](std::unique_ptr<RtasProcess> p) {
        if (!p) return p;
        if (std::string why = renderAll(*p, warm, 4096, warmOut); !why.empty()) {
            error = why;
            p.reset();
        }
        return p;
    };
    auto a = warmed(make(path, error));
    if (!a) return error;
    // The reference: all 6000 frames in a single render call.
    if (std::string why = renderAll(*a, in, in.size(), whole); !why.empty()) return why;
    for (size_t pattern : {1, 13, 137}) {
        // A new instance for each size, because a used one still holds the tail of earlier audio
        // and could not match the reference.
        auto b = warmed(make(path, error));
        if (!b) return error;
        if (std::string why = renderAll(*b, in, pattern, split); !why.empty()) return why;
        // Samples are compared for exact equality, with no tolerance for rounding.
        if (split != whole) return Fail() << "blocks of " << pattern << " differ from one block";
    }
    auto c = warmed(make(path, error));
    if (!c) return error;
    // Blocks of 256 are used here, so this comparison needs block independence as well as correct
    // handling of shared buffers.
    if (std::string why = renderAll(*c, in, 256, inPlace, true); !why.empty()) return why;
    if (inPlace != whole) return "in-place rendering differs from separate buffers";
    return "";
}

std::string stateRoundTrip(const std::string& path) {
    std::string error;
    auto a = make(path, error), b = make(path, error);
    if (!a || !b) return error;
    Noise rnd(test::seed());
    randomise(*a, rnd);
    // randomise() leaves the bypass alone, so it is switched on here to make sure the state
    // carries it too.
    a->setControl(1, INT32_MAX);
    std::vector<uint8_t> saved, again;
    if (int32_t err = a->saveState(saved)) return "save: " + rtasError(err);
    if (int32_t err = b->loadState(saved)) return "restore: " + rtasError(err);
    for (const auto& c : a->controls()) {
        int32_t va = 0, vb = 0;
        a->control(c.index, &va);
        b->control(c.index, &vb);
        if (va != vb) return withSeed(Fail() << "control " << c.index << " restored as " << vb << ", saved " << va);
    }
    if (int32_t err = b->saveState(again)) return "save again: " + rtasError(err);
    // Catches differences the control values do not show, such as a counter stored with the state.
    if (again != saved) return withSeed("saving the restored instance gives other bytes");
    // Saves the source instance a second time with nothing changed in between; the act of saving
    // must not alter what is saved.
    if (a->saveState(again) || again != saved) return "saving twice gives other bytes";
    return "";
}

std::string stateRefusal(const std::string& path) {
    std::string error;
    auto a = make(path, error), b = make(path, error);
    if (!a || !b) return error;
    Noise rnd(test::seed());
    randomise(*a, rnd);
    // The second instance gets other random values, so a damaged state that was partly applied
    // would show as a change.
    randomise(*b, rnd);
    std::vector<uint8_t> good, before, after;
    if (a->saveState(good) || b->saveState(before)) return "cannot save";
    std::vector<std::pair<std::string, std::vector<uint8_t>>> bad;
    bad.emplace_back("empty", std::vector<uint8_t>{});
    // Tries every shorter length, so a cut at any point, in the middle of a value or between two,
    // has to be refused.
    for (size_t n = 1; n < good.size(); ++n)
        bad.emplace_back("prefix of " + std::to_string(n), std::vector<uint8_t>(good.begin(), good.begin() + long(n)));
    auto more = good;
    more.push_back(0);
    bad.emplace_back("one byte too many", more);
    for (size_t at : {4, 8, 12}) {
        auto other = good;
        // Flipping one bit with exclusive-or guarantees a different byte, whatever was there
        // before.
        other[at + 3] ^= 0x20;
        bad.emplace_back("header word " + std::to_string(at) + " changed", other);
    }
    if (good.size() >= 8) {
        auto lastID = good;
        lastID[good.size() - 8] ^= 0x40;  // the last control's id
        bad.emplace_back("unknown last control", lastID);
    }
    auto random = good;
    // Every byte is replaced but the length stays right, so the refusal cannot rest on the size
    // alone.
    for (auto& byte : random) byte = uint8_t(rnd.nextInt());
    bad.emplace_back("random bytes", random);
    for (const auto& [what, data] : bad) {
        if (b->loadState(data) == kRTASNoErr) return withSeed("accepted a state: " + what);
        // `before` is taken once, ahead of the loop, and the same instance faces every bad state.
        // A change is therefore reported at the first state that caused it.
        if (b->saveState(after) || after != before)
            return withSeed("a refused state (" + what + ") changed the instance");
    }
    std::vector<std::vector<float>> out;
    // The instance must still render normally after all the refusals.
    if (std::string why = renderAll(*b, noise(1024, 1), 256, out); !why.empty()) return why;
    for (const auto& c : out)
        if (!test::countValues(c).finite()) return "not finite after refused states";
    return "";
}

// Sends the window selectors straight to the module, bypassing the process wrapper, in orders that
// include closing and deleting what may not exist.
std::string windowCalls(const std::string& path) {
    std::string error;
    auto p = make(path, error);
    if (!p) return error;
    RtasModule& m = p->module();
    const int32_t id = p->instance();
    // Each structure starts with its own size and the instance id. The view calls below take this
    // same one.
    RTASInstance idle{sizeof idle, id};
    // The null port stands for closing the window.
    RTASViewPort port{sizeof port, id, nullptr};
    RTASRect rect{sizeof rect, id, 0, 0, 0, 0};
    RTASChoose choose{sizeof choose, id, 10, 10, -1};
    for (int round = 0; round < 3; ++round) {
        if (int32_t err = m.dispatch(kRTASSelIdle, &idle)) return "idle: " + rtasError(err);
        if (int32_t err = m.dispatch(kRTASSelSetViewPort, &port))
            return "closing a window never opened: " + rtasError(err);
        if (int32_t err = m.dispatch(kRTASSelChooseControl, &choose)) return "choose control: " + rtasError(err);
        for (const auto& c : p->controls()) {
            // The highlight goes off, on and off again over the three rounds.
            RTASHighlight hi{sizeof hi, id, c.index, round & 1, 1};
            if (int32_t err = m.dispatch(kRTASSelSetControlHighlight, &hi)) return "highlight: " + rtasError(err);
        }
    }
    if (int32_t err = m.dispatch(kRTASSelGetViewRect, &rect)) return "view rectangle: " + rtasError(err);
    // The library's own view: made, closed, deleted, and closed again (hosts close twice); a plug-in without
    // a view of its own may refuse to make one.
    int32_t err = m.dispatch(kRTASSelCreateView, &idle);
    // A refusal to make the view does not end the check: the closing and deleting below then run
    // without a view and must still succeed.
    if (err && err != kRTASErrNotSupported) return "making the view: " + rtasError(err);
    for (int round = 0; round < 2; ++round)
        if (int32_t e = m.dispatch(kRTASSelSetViewPort, &port)) return "closing the window: " + rtasError(e);
    if (int32_t e = m.dispatch(kRTASSelDeleteView, &idle)) return "deleting the view: " + rtasError(e);
    if (int32_t e = m.dispatch(kRTASSelSetViewPort, &port)) return "closing after the view went: " + rtasError(e);
    if (int32_t e = m.dispatch(kRTASSelIdle, &idle)) return "idle after the view went: " + rtasError(e);
    std::vector<std::vector<float>> out;
    // Audio has to keep working after the window calls.
    return renderAll(*p, noise(512, 2), 128, out);
}

std::string meters(const std::string& path) {
    std::string error;
    auto p = make(path, error);
    if (!p) return error;
    // Silence comes first, while the instance has not yet seen a loud signal that could leave a
    // clip flag set. The last level is well above full scale.
    for (float level : {0.0f, 0.5f, 1.0f, 4.0f}) {
        std::vector<std::vector<float>> out;
        if (std::string why = renderAll(*p, std::vector<float>(4096, level), 512, out); !why.empty()) return why;
        RTASMeters m;
        if (int32_t err = p->meters(m)) return "meters: " + rtasError(err);
        // The count is checked before it is used as the bound for the value and clip arrays below.
        if (m.count < 0 || m.count > RTAS_MAX_CHANNELS) return Fail() << m.count << " meters";
        float peak = 0;
        for (const auto& c : out)
            for (float x : c) peak = std::max(peak, std::fabs(x));
        for (int32_t i = 0; i < m.count; ++i) {
            if (m.values[i] < 0)
                return Fail() << "meter " << i << " reads " << m.values[i] << " at input level " << level;
            if (m.clips[i] != 0 && m.clips[i] != 1) return Fail() << "clip flag " << m.clips[i];
        }
        // Clips are judged only when the output is silent too, so a plug-in that makes sound from
        // silent input is not held to this.
        if (level == 0 && peak == 0)
            for (int32_t i = 0; i < m.count; ++i)
                if (m.clips[i]) return "clips on silence";
    }
    return "";
}

#ifdef RTAS_COUNT_ALLOCATIONS
// Rendering and the meter query neither allocate nor lock.
std::string realTimeSafe(const std::string& path) {
    std::string error;
    auto p = make(path, error);
    if (!p) return error;
    const size_t block = 512, nIn = size_t(std::max(p->numInputs(), 1)), nOut = size_t(p->numOutputs());
    // All buffers and pointer lists are built before counting starts, so the check's own
    // allocations are not counted.
    std::vector<std::vector<float>> in(nIn, noise(block, 4)), out(nOut, std::vector<float>(block));
    std::vector<const float*> ip;
    std::vector<float*> op;
    for (auto& c : in) ip.push_back(c.data());
    for (auto& c : out) op.push_back(c.data());
    RTASMeters meters;
    // Four renders outside the count let the plug-in finish anything it sets up on first use.
    for (int warm = 0; warm < 4; ++warm) p->render(ip.data(), op.data(), int32_t(block));
    // Counting runs from here to stop(), so nothing in between may allocate on the check's own
    // behalf. The messages are built afterwards.
    test::CountAllocations count;
    for (int i = 0; i < 16; ++i) {
        p->render(ip.data(), op.data(), int32_t(block));
        p->meters(meters);
    }
    long locks = count.locks();
    long allocations = count.stop();
    if (allocations) return Fail() << allocations << " allocations while rendering";
    // Locks are judged only where the counter can see them; elsewhere just the allocations count.
    if (test::AllocationCounter::countsLocks() && locks) return Fail() << locks << " locks while rendering";
    return "";
}
#endif

}  // namespace

// Two functions appear twice under different names. Each row is tied to its own fixture fault, so
// bounds and finite output, or splitting and in-place rendering, can each be shown to be caught.
const std::vector<Check>& checks() {
    static const std::vector<Check> all = {
        {"Identity", identity, "default"},
        {"Lifecycle", lifecycle, "lifecycle"},
        {"Conversions", conversions, "conversion"},
        {"MasterBypass", bypass, "bypass"},
        {"LatencyConstant", latencyConstant, "latency"},
        {"RendersLikeVst", rendersLikeVst, "routing"},
        {"ProcessingFinite", processing, "nan"},
        {"ProcessingInBounds", processing, "overrun"},
        {"BlockSplit", blockSplit, "split"},
        {"InPlace", blockSplit, "inplace"},
        {"StateRoundTrip", stateRoundTrip, "statebytes"},
        {"StateRefusal", stateRefusal, "statepartial"},
        {"WindowCalls", windowCalls, "window"},
        {"Meters", meters, "meters"},
#ifdef RTAS_COUNT_ALLOCATIONS
        {"RealTimeSafe", realTimeSafe, "alloc"},
#endif
    };
    return all;
}

// Looks through the VST bundles because a library can export the RTAS entries beside its VST ones;
// bundles without them are left out, and the list may be empty.
std::vector<std::string> rtasBundles() {
    std::vector<std::string> out;
    for (const auto& b : test::bundles("vst"))
        if (RtasModule::exportsEntries(b.path)) out.push_back(b.path);
    return out;
}

}  // namespace tamblor::rtascheck
