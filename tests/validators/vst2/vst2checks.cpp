/*
 * Drives a VST 2 plug-in the way hosts do and collects what it does wrong as lines of text in a
 * Problems list, where an empty list means a pass. A check loads one or more instances from a
 * path, brings them up with start, renders generated input through run, then looks at the samples,
 * the parameters or the raw AEffect record. Comparisons rest on fixed seeds: two instances given
 * the same settings and the same input must render the same within a small tolerance. The checks
 * share no plug-in instance, so they can run in any order. The table at the end gives them names
 * for the caller to list or look up.
 */
#include "vst2checks.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <sstream>

#include "alloccount.h"
#include "fxstate.h"
#include "vst2plugin.h"

namespace tamblor::test::vst2 {

using host::Vst2HostSettings;
using host::Vst2Plugin;

namespace {

// A fixed seed makes a failure repeatable and gives separately loaded instances identical input
// and settings, which the sample-by-sample comparisons depend on.
constexpr unsigned kSeed = 0x5eed1234u;
using Channels = std::vector<std::vector<float>>;

// Streams print six significant digits and switch to an exponent, so 0.0000012 shows as 1.2e-06,
// where std::to_string would print 0.000001 and hide small differences.
std::string str(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// A null result has already put its reason into p, so callers just return p without adding a
// message of their own.
std::unique_ptr<Vst2Plugin> load(const std::string& path, Problems& p, const Vst2HostSettings& s = {}) {
    std::string error;
    auto plugin = Vst2Plugin::load(path, error, s);
    if (!plugin) p.push_back(error);
    return plugin;
}

// Follows the order hosts use: rate and block size are given after open and before resume, so the
// plug-in knows both by the time it is switched on. Checks that need another order make these
// calls themselves.
void start(Vst2Plugin& v, double rate = 44100, int block = 512) {
    v.open();
    v.setSampleRate(rate);
    v.setBlockSize(block);
    v.resume();
}

// The order must match kSignalNames, which ratesAndBlocks indexes with the enumerator's number.
enum class Signal { Noise, Silence, Dc, Impulse, Subnormal };

// One entry per Signal, in the same order; a new signal needs its text at the same position.
const char* const kSignalNames[] = {"noise", "silence", "full-scale DC", "an impulse", "subnormal noise"};

// Gives at least one channel even for a plug-in without inputs, so that run can take channel
// numbers modulo in.size(). The samples are drawn channel after channel from one generator: noise
// channels differ from each other, and what the second channel holds depends on the frame count as
// well as on the seed.
Channels makeInput(size_t channels, size_t frames, Signal kind, unsigned seed = kSeed) {
    Channels in(std::max<size_t>(channels, 1), std::vector<float>(frames, 0.0f));
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (auto& c : in)
        for (size_t i = 0; i < frames; ++i) {
            switch (kind) {
            // Noise stays within half of full scale, which leaves headroom for plug-ins that add
            // gain.
            case Signal::Noise: c[i] = 0.5f * dist(rng); break;
            case Signal::Silence: break;
            case Signal::Dc: c[i] = 1.0f; break;
            case Signal::Impulse: c[i] = i == 0 ? 1.0f : 0.0f; break;
            // The smallest normal float is about 1.18e-38, so anything up to 1e-39 in size is
            // subnormal or zero.
            case Signal::Subnormal: c[i] = dist(rng) * 1e-39f; break;
            }
        }
    return in;
}

// Runs `in` through the plug-in in blocks of the given sizes (repeating); before each block
// `before(offset, frames)` runs. Returns the outputs.
Channels run(Vst2Plugin& v, const Channels& in, const std::vector<size_t>& blocks,
             const std::function<void(size_t, size_t)>& before = {}, bool accumulate = false, float base = 0.0f) {
    // With no input channels the frame count is 0 and the loop below does not start, so the modulo
    // by in.size() further down is not reached with a zero.
    const size_t frames = in.empty() ? 0 : in[0].size();
    const size_t nOut = size_t(std::max(v.numOutputs(), 0));
    Channels out(nOut, std::vector<float>(frames, base));
    // Starts at 1 so that a block size of 0, which the loop raises to 1, still has room in the
    // buffers.
    size_t maxBlock = 1;
    for (size_t b : blocks) maxBlock = std::max(maxBlock, b);
    // The plug-in gets its own block buffers, separate for input and output; inPlace makes its own
    // calls because it needs them shared. At least one input buffer exists, so the pointer list
    // handed over is not empty.
    Channels inBlock(std::max<size_t>(size_t(std::max(v.numInputs(), 0)), 1), std::vector<float>(maxBlock));
    Channels outBlock(nOut, std::vector<float>(maxBlock));
    std::vector<float*> ip, op;
    for (auto& c : inBlock) ip.push_back(c.data());
    for (auto& c : outBlock) op.push_back(c.data());
    size_t off = 0, k = 0;
    while (off < frames) {
        // The list of sizes is walked round and round and the last block is cut to fit. With 200
        // frames and sizes 13, 137, 1, 512 the blocks are 13, 137, 1 and 49. The list must not be
        // empty, as its size is the divisor.
        size_t n = std::min(blocks[k++ % blocks.size()], frames - off);
        // A zero in the list would otherwise leave off where it is and loop for ever. One frame
        // still fits, because off is less than frames here.
        if (n == 0) n = 1;
        for (size_t c = 0; c < inBlock.size(); ++c)
            std::copy_n(in[c % in.size()].begin() + long(off), n, inBlock[c].begin());
        // Sets what the plug-in finds in the output buffers. Under accumulation this is the value
        // it must add to; under replacement, anything but zero shows up as an error if the plug-in
        // leaves part of it behind. It has to be repeated per block, since the previous call wrote
        // there.
        for (size_t c = 0; c < nOut; ++c) std::fill_n(outBlock[c].begin(), n, base);
        // Runs after the buffers are filled and before the render call, so parameter changes and
        // MIDI events sent from here belong to this block; n is its real length after cutting.
        if (before) before(off, n);
        if (accumulate)
            v.processAccumulating(ip.data(), op.data(), VstInt32(n));
        else
            v.processReplacing(ip.data(), op.data(), VstInt32(n));
        v.advance(VstInt32(n));
        for (size_t c = 0; c < nOut; ++c) std::copy_n(outBlock[c].begin(), n, out[c].begin() + long(off));
        off += n;
    }
    return out;
}

struct Counts {
    size_t nan = 0, inf = 0, subnormal = 0;
};
// Counts from sample `from` on in each channel, so a caller can judge the tail alone. The samples
// are classified as float: widened to double, a value like 1e-39 would count as normal.
Counts count(const Channels& out, size_t from = 0) {
    Counts c;
    for (const auto& ch : out)
        for (size_t i = from; i < ch.size(); ++i) switch (std::fpclassify(ch[i])) {
            case FP_NAN: ++c.nan; break;
            case FP_INFINITE: ++c.inf; break;
            case FP_SUBNORMAL: ++c.subnormal; break;
            default: break;
            }
    return c;
}

// Adds at most one problem per call, with totals over the channels. Subnormal samples are counted
// but not reported here; ratesAndBlocks looks at those itself.
void expectFinite(Problems& p, const Channels& out, const std::string& where) {
    Counts c = count(out);
    if (c.nan || c.inf)
        p.push_back(where + ": " + std::to_string(c.nan) + " NaN and " + std::to_string(c.inf) + " infinite samples");
}

// Asks for finite values, not for the range 0 to 1, and stops at the first bad one so that a
// broken plug-in does not flood the list.
void expectParamsSane(Problems& p, Vst2Plugin& v, const std::string& where) {
    for (VstInt32 i = 0; i < v.numParams(); ++i) {
        float x = v.getParam(i);
        if (!std::isfinite(x)) {
            p.push_back(where + ": parameter " + std::to_string(i) + " reads " + str(x));
            return;
        }
    }
}

// The largest difference, absolute while the reference b is within ±1 and relative beyond that:
// 0.001 against 0 gives 0.001, and 10.001 against 10 gives 0.0001. A NaN on one side alone gives
// infinity, which exceeds any tolerance; NaN on both sides counts as equal. Only channels and
// samples that both have are compared.
double maxDifference(const Channels& a, const Channels& b) {
    double d = 0;
    for (size_t c = 0; c < std::min(a.size(), b.size()); ++c)
        for (size_t i = 0; i < std::min(a[c].size(), b[c].size()); ++i) {
            double x = a[c][i], y = b[c][i];
            if (std::isnan(x) != std::isnan(y)) return INFINITY;
            if (!std::isnan(x)) d = std::max(d, std::fabs(x - y) / std::max(1.0, std::fabs(y)));
        }
    return d;
}

// Random values inside the range, the same sequence for every instance.
void randomise(Vst2Plugin& v, unsigned seed) {
    // One value is drawn per parameter in index order, so instances with the same parameter count
    // end up with the same settings for the same seed, and a different seed gives a different set.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(0.0f, 1.0f);
    for (VstInt32 i = 0; i < v.numParams(); ++i) v.setParam(i, dist(rng));
}

// --- 1. lifecycle ----------------------------------------------------------------------------------------
Problems lifecycle(const std::string& path) {
    // None of these blocks calls a close function: the instance goes away when its unique_ptr
    // leaves the scope. The braces therefore decide when that happens, and in which state.
    Problems p;
    for (int k = 0; k < 3; ++k) {  // create and destroy, never opened
        auto v = load(path, p);
        if (!v) return p;
    }
    {  // open and close, no audio
        auto v = load(path, p);
        if (!v) return p;
        v->open();
    }
    {  // suspend and resume twice, then close
        auto v = load(path, p);
        if (!v) return p;
        start(*v);
        // Runs 256 frames as four blocks of 64, and the same again after the second resume, where
        // the plug-in may still hold what the first run left in it.
        expectFinite(p, run(*v, makeInput(size_t(v->numInputs()), 256, Signal::Noise), {64}), "first run");
        v->suspend();
        v->resume();
        expectFinite(p, run(*v, makeInput(size_t(v->numInputs()), 256, Signal::Noise), {64}), "after a second resume");
        v->suspend();
    }
    {  // closed while running, without a suspend
        auto v = load(path, p);
        if (!v) return p;
        v->open();
        // Switches the plug-in on with the raw opcode, and the block ends without the matching 0,
        // so the instance is destroyed while still on.
        v->dispatch(effMainsChanged, 0, 1);
        // The output is not looked at; what counts is that rendering and the teardown after it
        // return.
        run(*v, makeInput(size_t(v->numInputs()), 128, Signal::Noise), {128});
    }
    {  // resumed without open
        auto v = load(path, p);
        if (!v) return p;
        v->resume();
        run(*v, makeInput(size_t(v->numInputs()), 128, Signal::Noise), {128});
    }
    {  // three instances at once, interleaved: identically driven instances give identical output
        std::vector<std::unique_ptr<Vst2Plugin>> vs;
        // The three live side by side in one process, so static or global data in the plug-in
        // would be common to them.
        for (int k = 0; k < 3; ++k) {
            vs.push_back(load(path, p));
            // The null pointer is already in the vector here, but the return comes before anything
            // uses it.
            if (!vs.back()) return p;
            start(*vs.back());
        }
        // 2048 frames are the four rounds of 512 below. Instances 0 and 2 get the same input and
        // keep their default settings, so their outputs can be compared.
        Channels in = makeInput(size_t(vs[0]->numInputs()), 2048, Signal::Noise);
        randomise(*vs[1], 7);  // a differently set neighbour must not disturb the other two
        Channels a, c;
        // Each round renders one block on each instance in turn. Rendering one instance to the end
        // before the next would miss state that leaks from one block into a neighbour's.
        for (int b = 0; b < 4; ++b) {
            Channels part(in.size());
            for (size_t ch = 0; ch < in.size(); ++ch)
                part[ch].assign(in[ch].begin() + b * 512, in[ch].begin() + (b + 1) * 512);
            Channels oa = run(*vs[0], part, {512});
            run(*vs[1], part, {512});
            Channels oc = run(*vs[2], part, {512});
            // The channel count is known only after the first render, so the collected outputs get
            // their channels in the first round and grow by 512 frames per round.
            if (a.empty()) a.resize(oa.size()), c.resize(oc.size());
            for (size_t ch = 0; ch < oa.size(); ++ch) a[ch].insert(a[ch].end(), oa[ch].begin(), oa[ch].end());
            for (size_t ch = 0; ch < oc.size(); ++ch) c[ch].insert(c[ch].end(), oc[ch].begin(), oc[ch].end());
        }
        if (maxDifference(a, c) > 1e-6)
            p.push_back("two identically driven instances give different output: they share state");
    }
    return p;
}

// --- 2. entry and record ---------------------------------------------------------------------------------
Problems entry(const std::string& path) {
    Problems p;
    {
        Vst2HostSettings s;
        // The host answers the plug-in's version question with 0. An entry function that checks
        // this returns no effect, so a successful load is the failure and the text in error is of
        // no interest.
        s.version = 0;
        std::string error;
        auto v = Vst2Plugin::load(path, error, s);
        if (v) p.push_back("the entry returned an effect to a host that answers version 0");
    }
    auto v = load(path, p);
    if (!v) return p;
    // The fields are read straight from the record, as a host reads them, rather than through the
    // wrapper's accessors.
    AEffect* e = v->effect();
    if (e->numParams < 0 || e->numPrograms < 0) p.push_back("negative parameter or program count");
    // An effect must have at least one output but may have no input. The limit of 64 catches
    // counts that come from a garbled record.
    if (e->numInputs < 0 || e->numInputs > 64 || e->numOutputs < 1 || e->numOutputs > 64)
        p.push_back("implausible channel counts " + std::to_string(e->numInputs) + " in, " +
                    std::to_string(e->numOutputs) + " out");
    // The id is what hosts use to recognise a plug-in in saved sessions. 'NoEf' is the value the
    // VST SDK's base class sets until the effect gives its own.
    if (e->uniqueID == 0 || e->uniqueID == CCONST('N', 'o', 'E', 'f'))
        p.push_back("the effect declares no unique id ('" + host::fourCC(e->uniqueID) + "')");
    // Both are needed: the flag tells the host that the function may be called, and the pointer is
    // what it calls.
    if (!e->processReplacing || !(e->flags & effFlagsCanReplacing))
        p.push_back("no processReplacing (required by VST 2.4 hosts)");
    if (!e->dispatcher || !e->setParameter || !e->getParameter || !e->process)
        p.push_back("a function pointer of the record is null");
    if (e->initialDelay < 0) p.push_back("negative initial delay");
    if (v->vstVersion() < 2400) p.push_back("answers VST version " + std::to_string(v->vstVersion()) + ", below 2400");
    std::string error;
    // The second instance is made through the first one and stays alive beside it, which is what
    // makes the record comparison below meaningful.
    auto w = v->another(error);
    if (!w) {
        p.push_back("a second instance: " + error);
        return p;
    }
    AEffect* f = w->effect();
    // The object pointer is compared only when it is set: a plug-in that leaves it null in both
    // records shares nothing by that.
    if (f == e || (e->object && f->object == e->object)) p.push_back("a second instance shares the first one's record");
    // Hosts read these values once and take them to hold for later instances, so they must not
    // change from one to the next.
    if (f->numParams != e->numParams || f->numPrograms != e->numPrograms || f->numInputs != e->numInputs ||
        f->numOutputs != e->numOutputs || f->uniqueID != e->uniqueID)
        p.push_back("a second instance declares different counts or id");
    return p;
}

// --- 3. what real hosts do --------------------------------------------------------------------------------
std::vector<std::unique_ptr<Vst2Plugin>>& neverClosed() {
    // Instances a host "forgot": kept reachable to the end of the test program.
    static auto* kept = new std::vector<std::unique_ptr<Vst2Plugin>>();
    // The vector is made with new and not deleted, so no destructor at exit runs over the
    // instances in it and closes them late.
    return *kept;
}

Problems hostQuirks(const std::string& path) {
    Problems p;
    long reentries = 0;
    Vst2HostSettings s;
    // Calls back into the plug-in while it is still inside its own call to the host. The lambda
    // captures by reference, so the instance using these settings must be gone before reentries
    // is; the inner block below sees to that.
    s.onRequest = [&](AEffect* e, VstInt32) {
        // A plug-in may call the host while it is still being built, when there is no record yet
        // or its dispatcher is not set.
        if (!e || !e->dispatcher) return;
        ++reentries;
        char buf[256] = {};
        e->dispatcher(e, effGetVstVersion, 0, 0, nullptr, 0);
        e->dispatcher(e, effGetProgram, 0, 0, nullptr, 0);
        e->dispatcher(e, effGetEffectName, 0, 0, buf, 0);
        // Index 0 is valid only if there is a parameter. Without this test the callback would ask
        // for one that does not exist, which is the business of identityStrings.
        if (e->numParams > 0) {
            e->dispatcher(e, effGetParamName, 0, 0, buf, 0);
            e->dispatcher(e, effGetParamDisplay, 0, 0, buf, 0);
            e->getParameter(e, 0);
        }
    };
    {
        auto v = load(path, p, s);
        if (!v) return p;
        // Sample rate before open, then open, run, change the rate while running.
        v->setSampleRate(48000);
        v->open();
        v->setBlockSize(256);
        v->resume();
        Channels in = makeInput(size_t(v->numInputs()), 1024, Signal::Noise);
        expectFinite(p, run(*v, in, {256}), "with a host calling back from its requests");
        // The rate doubles with no suspend around it, so filters and delay lines already hold
        // samples computed for 48000 Hz.
        v->setSampleRate(96000);
        expectFinite(p, run(*v, in, {256}), "after a rate change while running");
        v->suspend();
        v->suspend();  // a suspend with no resume before it
    }
    {  // a second instance created and never closed
        auto v = load(path, p);
        if (!v) return p;
        std::string error;
        auto w = v->another(error);
        // A failure to make the second instance is not reported here, as the entry check does
        // that; the first one is still run.
        if (w) {
            start(*w);
            run(*w, makeInput(size_t(w->numInputs()), 256, Signal::Noise), {256});
            // Moving it away keeps w open and running past the end of this scope, while v is
            // started and rendered next to it.
            neverClosed().push_back(std::move(w));
        }
        start(*v);
        expectFinite(p, run(*v, makeInput(size_t(v->numInputs()), 256, Signal::Noise), {256}),
                     "beside an instance never closed");
    }
    return p;
}

// --- 4. identity strings and indices ---------------------------------------------------------------------
// A host buffer of `size` bytes between canaries; filled with a pattern so that an untouched buffer shows.
struct Guarded {
    // The buffer is laid out as 64 canary bytes, the usable part, then 64 canary bytes. With size
    // 8 that is 136 bytes, of which 64 to 71 belong to the plug-in and 72 to 135 catch what it
    // writes past the end.
    static constexpr size_t kGuard = 64;
    // The two patterns differ from each other and from 0, so untouched memory does not look like a
    // terminated text, and an overrun does not look like unused space.
    static constexpr char kCanary = char(0xA5), kFill = char(0x5A);
    std::vector<char> bytes;
    size_t size;
    explicit Guarded(size_t n) : bytes(n + 2 * kGuard, kCanary), size(n) {
        std::fill_n(bytes.begin() + kGuard, n, kFill);
    }
    char* data() { return bytes.data() + kGuard; }
    // Compares the bytes on both sides in one pass; kGuard + size is the first byte after the
    // usable part.
    bool guardsIntact() const {
        for (size_t i = 0; i < kGuard; ++i)
            if (bytes[i] != kCanary || bytes[kGuard + size + i] != kCanary) return false;
        return true;
    }
    // Includes the guards, so a write that lands outside the usable part alone also counts as a
    // touch.
    bool untouched() const {
        for (size_t i = 0; i < size; ++i)
            if (bytes[kGuard + i] != kFill) return false;
        return guardsIntact();
    }
    // Looks for the terminator within the usable part only. A text that fills it completely, with
    // its 0 one byte further, is not terminated for the host that gave the buffer.
    bool terminated() const { return std::memchr(bytes.data() + kGuard, 0, size) != nullptr; }
};

Problems identityStrings(const std::string& path) {
    Problems p;
    auto v = load(path, p);
    if (!v) return p;
    start(*v);
    // One text to ask for: the opcode and index to send, the size of the buffer a host offers for
    // it, and a description for the message.
    struct Text {
        const char* what;
        VstInt32 opcode, index;
        size_t size;
    };
    std::vector<Text> texts = {{"effect name", effGetEffectName, 0, kVstMaxEffectNameLen},
                               {"vendor string", effGetVendorString, 0, kVstMaxVendorStrLen},
                               {"product string", effGetProductString, 0, kVstMaxProductStrLen},
                               {"program name", effGetProgramName, 0, kVstMaxProgNameLen}};
    // The texts of all parameters are asked for, since a long name or display may occur in a
    // single one of them.
    for (VstInt32 i = 0; i < v->numParams(); ++i) {
        texts.push_back({"parameter name", effGetParamName, i, kVstMaxLabelLen});
        texts.push_back({"parameter label", effGetParamLabel, i, kVstMaxLabelLen});
        texts.push_back({"parameter display", effGetParamDisplay, i, kVstMaxLabelLen});
    }
    for (VstInt32 k = 0; k < v->numPrograms(); ++k)
        texts.push_back({"indexed program name", effGetProgramNameIndexed, k, kVstMaxProgNameLen});
    for (const auto& t : texts) {
        Guarded g(t.size);
        // For the indexed program name the value argument carries a category, where -1 asks for
        // plain numbering through all programs.
        v->dispatch(t.opcode, t.index, t.opcode == effGetProgramNameIndexed ? -1 : 0, g.data());
        // Order matters: an overrun is the graver finding and hides the other. A buffer left
        // untouched is accepted, because a plug-in may decline a text; once it writes one, it must
        // end it inside the buffer.
        if (!g.guardsIntact())
            p.push_back(std::string(t.what) + " " + std::to_string(t.index) + " overruns its " +
                        std::to_string(t.size) + "-byte buffer");
        else if (!g.untouched() && !g.terminated())
            p.push_back(std::string(t.what) + " " + std::to_string(t.index) + " is not terminated within " +
                        std::to_string(t.size) + " bytes");
    }
    // Unknown and negative indices: answer 0 and leave memory alone.
    const VstInt32 bad[] = {-1, -2, INT_MIN, v->numParams(), v->numParams() + 1000, INT_MAX};
    // The first index past the end is numParams itself. With 4 parameters the indices tried are
    // -1, -2, INT_MIN, 4, 1004 and INT_MAX, so both off-by-one tests and arithmetic that overflows
    // are covered.
    for (VstInt32 i : bad) {
        for (VstInt32 op :
             std::initializer_list<VstInt32>{effGetParamName, effGetParamLabel, effGetParamDisplay, effCanBeAutomated,
                                             effString2Parameter, effGetParameterProperties}) {
            // One size serves all six opcodes: the properties record is the largest thing any of
            // them writes.
            Guarded g(sizeof(VstParameterProperties));
            // This opcode reads its pointer as text, so the buffer must hold a terminated string.
            // 0.5 is a plausible value, so that the index alone is the reason to refuse it.
            if (op == effString2Parameter) std::strcpy(g.data(), "0.5");
            // A copy is compared instead of asking untouched(), because the string just written
            // has already replaced part of the fill pattern.
            std::vector<char> before(g.bytes);
            VstIntPtr r = v->dispatch(op, i, 0, g.data());
            if (r != 0 || g.bytes != before)
                p.push_back("opcode " + std::to_string(op) + " with parameter index " + std::to_string(i) +
                            (r != 0 ? " answers " + std::to_string(r) : " writes memory"));
        }
        // Goes through the function pointer in the record, so that the plug-in itself receives the
        // bad index.
        float x = v->effect()->getParameter(v->effect(), i);
        if (x != 0.0f) p.push_back("getParameter(" + std::to_string(i) + ") answers " + str(x) + ", not 0");
        // A write to a bad index may land on some other parameter, so all values are taken before
        // the call and compared after it.
        std::vector<float> values;
        for (VstInt32 k = 0; k < v->numParams(); ++k) values.push_back(v->getParam(k));
        v->effect()->setParameter(v->effect(), i, 0.75f);
        // NaN is unequal to itself, so a parameter that read NaN before and still does is treated
        // as unchanged. The first change found ends the loop, giving one report per bad index.
        for (VstInt32 k = 0; k < v->numParams(); ++k)
            if (!(v->getParam(k) == values[size_t(k)] ||
                  (std::isnan(values[size_t(k)]) && std::isnan(v->getParam(k))))) {
                p.push_back("setParameter(" + std::to_string(i) + ") changed parameter " + std::to_string(k));
                break;
            }
    }
    const VstInt32 badPrograms[] = {-1, INT_MIN, v->numPrograms(), v->numPrograms() + 1000};
    // Read once before the loop: whatever a bad index does to the program is measured against this
    // value.
    const VstInt32 current = v->program();
    for (VstInt32 k : badPrograms) {
        Guarded g(kVstMaxProgNameLen);
        // Refusing takes both: an answer of 0 and a buffer left as it was.
        if (v->dispatch(effGetProgramNameIndexed, k, -1, g.data()) != 0 || !g.untouched())
            p.push_back("the name of program " + std::to_string(k) + " is answered or written");
        v->dispatch(effSetProgram, 0, k);
        if (v->program() != current) p.push_back("effSetProgram(" + std::to_string(k) + ") changed the program");
        // The answer is ignored here; the call just has to return with a destination that does not
        // exist.
        v->dispatch(effCopyProgram, k);
    }
    for (VstInt32 op : std::initializer_list<VstInt32>{effGetInputProperties, effGetOutputProperties}) {
        // The count is the first pin index that does not exist. For a plug-in without inputs it is
        // 0, so pin 0 must be refused as well.
        const VstInt32 count = op == effGetInputProperties ? v->numInputs() : v->numOutputs();
        for (VstInt32 i : {-1, INT_MIN, count, count + 100}) {
            Guarded g(sizeof(VstPinProperties));
            if (v->dispatch(op, i, 0, g.data()) != 0 || !g.untouched())
                p.push_back(std::string(op == effGetInputProperties ? "input" : "output") + " properties of pin " +
                            std::to_string(i) + " are answered or written");
        }
    }
    // Null pointers where a text or record is expected.
    for (VstInt32 op : std::initializer_list<VstInt32>{
             effGetProgramName, effGetParamLabel, effGetParamDisplay, effGetParamName, effGetEffectName,
             effGetVendorString, effGetProductString, effCanDo, effGetProgramNameIndexed, effGetInputProperties,
             effGetOutputProperties, effSetProgramName, effProcessEvents, effGetChunk, effSetChunk,
             effGetParameterProperties, effString2Parameter})
        v->dispatch(op, 0, 0, nullptr);
    // Unknown opcodes.
    for (VstInt32 op : {-1, 80, 1000, INT_MAX}) {
        // The answer to an unknown opcode is not judged, only that the pointer passed with it is
        // not written through.
        Guarded g(256);
        v->dispatch(op, 0, 0, g.data());
        if (!g.untouched()) p.push_back("unknown opcode " + std::to_string(op) + " writes memory");
    }
    return p;
}

// --- 5. parameter ranges ---------------------------------------------------------------------------------
Problems parameterRanges(const std::string& path) {
    Problems p;
    auto v = load(path, p);
    if (!v) return p;
    start(*v);
    for (VstInt32 i = 0; i < v->numParams(); ++i) {
        const std::string name = v->paramName(i);
        const std::string tag = "parameter " + std::to_string(i) + " (" + name + ")";
        const float def = v->getParam(i);
        // Written as a negation so that NaN, for which both comparisons are false, also lands in
        // this branch.
        if (!(def >= 0.0f && def <= 1.0f)) {
            // A parameter that carries nothing may read a constant outside 0..1, as long as no value
            // changes it: a host restoring that constant then changes nothing either.
            bool inert = true;
            // A parameter that reads 2 whatever is set passes; one that reads 2 at first and 0
            // after being set to 0 does not. The default comes last, so the plug-in is left as
            // close to its start as it allows.
            for (float x : {0.0f, 1.0f, 0.5f, def}) {
                v->setParam(i, x);
                const float got = v->getParam(i);
                inert = inert && (got == def || (std::isnan(got) && std::isnan(def)));
            }
            // A constant NaN is reported even though nothing changes it, because a host cannot
            // store or show it sensibly.
            if (!inert || std::isnan(def)) p.push_back(tag + ": default " + str(def) + " outside 0..1");
            continue;
        }
        // The default is set last on purpose: the read after the loop then tells whether a host
        // that writes back the value it read gets the same one.
        for (float x : {0.0f, 1.0f, def}) {
            v->setParam(i, x);
            float got = v->getParam(i);
            if (!(got >= 0.0f && got <= 1.0f)) p.push_back(tag + ": set to " + str(x) + " reads " + str(got));
            // An inert parameter has no name; every other one shows its value as a text.
            if (!name.empty() && v->paramDisplay(i).empty()) p.push_back(tag + ": no text for value " + str(x));
        }
        float back = v->getParam(i);
        // Parameters may pass through another scale and back, so a small loss is allowed: 0.5
        // coming back as 0.50005 is fine, 0.502 is not.
        if (std::fabs(back - def) > 1e-4f)
            p.push_back(tag + ": the default " + str(def) + " reads back as " + str(back));
    }
    return p;
}

// --- 6. parameter fuzz -----------------------------------------------------------------------------------
Problems parameterFuzz(const std::string& path) {
    Problems p;
    auto v = load(path, p);
    // Without parameters the distribution below would get the range 0 to -1, which is not a valid
    // one.
    if (!v || v->numParams() == 0) return p;
    start(*v, 44100, 512);
    std::mt19937 rng(kSeed);
    // Holds the ends of the range, the closest floats just outside it, huge values, a subnormal
    // one, and the values that are not finite. They go to setParam unclamped, as a plug-in must
    // bear them itself.
    const float special[] = {0.0f,
                             1.0f,
                             -1.0f,
                             2.0f,
                             -1e30f,
                             1e30f,
                             NAN,
                             INFINITY,
                             -INFINITY,
                             0.5f,
                             1e-40f,
                             std::nextafter(1.0f, 2.0f),
                             std::nextafter(0.0f, -1.0f)};
    std::uniform_int_distribution<int> pickSpecial(0, int(std::size(special)) - 1);
    std::uniform_int_distribution<VstInt32> pickParam(0, v->numParams() - 1);
    std::uniform_real_distribution<float> any(0.0f, 1.0f);
    Channels in = makeInput(size_t(v->numInputs()), 44100, Signal::Noise);
    // Blocks of odd sizes; a few changes before every block, as automation inside a host's block does.
    Channels out = run(*v, in, {1, 13, 137, 512, 64}, [&](size_t, size_t) {
        // Three changes per block, and about a third of the values come from the special list. The
        // generator is captured by reference, so the sequence goes on from block to block instead
        // of starting again.
        for (int k = 0; k < 3; ++k) {
            float x = (rng() % 3 == 0) ? special[pickSpecial(rng)] : any(rng);
            v->setParam(pickParam(rng), x);
        }
    });
    expectFinite(p, out, "random and out-of-range parameter values");
    expectParamsSane(p, *v, "after random values");
    // Every parameter at each end, one at a time and all together.
    for (float x : {0.0f, 1.0f}) {
        for (VstInt32 i = 0; i < v->numParams(); ++i) {
            // The setting stays, so when parameter i is tested those before it are already at x.
            // In the first round those after it still hold random values, in the second round they
            // are at 0.
            v->setParam(i, x);
            expectFinite(p, run(*v, makeInput(size_t(v->numInputs()), 256, Signal::Noise), {256}),
                         "parameter " + std::to_string(i) + " at " + str(x));
        }
        expectFinite(p, run(*v, makeInput(size_t(v->numInputs()), 4096, Signal::Noise), {512}),
                     "every parameter at " + str(x));
    }
    // One bad parameter can spoil every run after it, so the list is cut to the first eight, which
    // lie closest to the cause.
    if (p.size() > 8) p.resize(8);
    return p;
}

// --- 9. rates, blocks, inputs; subnormals after silence ---------------------------------------------------
const double kRates[] = {22050, 44100, 48000, 96000, 192000};
// 1 and 8192 are the extremes; 13 and 137 are not powers of two, so internal frames and block ends
// do not line up.
const size_t kBlocks[] = {1, 13, 64, 137, 512, 4096, 8192};

Problems ratesAndBlocks(const std::string& path) {
    Problems p;
    for (double rate : kRates) {
        for (size_t block : kBlocks) {
            auto v = load(path, p);
            if (!v) return p;
            start(*v, rate, VstInt32(block));
            // Gives at least two whole blocks, and at least 2048 frames for the small sizes:
            // blocks of 1 get 2048 frames, blocks of 8192 get 16384.
            const size_t frames = std::max<size_t>(2 * block, 2048);
            // The five signals go through the same instance one after another, so the silence that
            // follows noise also meets what the noise left in the plug-in.
            for (Signal s : {Signal::Noise, Signal::Silence, Signal::Dc, Signal::Impulse, Signal::Subnormal}) {
                Channels out = run(*v, makeInput(size_t(v->numInputs()), frames, s), {block});
                Counts c = count(out);
                if (c.nan || c.inf)
                    p.push_back("at " + str(rate) + " Hz, blocks of " + std::to_string(block) + ", " +
                                kSignalNames[int(s)] + " in: NaN or infinite output");
            }
            // Tested after all five signals, so a bad combination is reported in full before the
            // check gives up.
            if (p.size() > 6) return p;
        }
        // Ten seconds of silence after noise: nothing subnormal may be left.
        auto v = load(path, p);
        if (!v) return p;
        start(*v, rate, 512);
        // One second of noise fills delay lines and feedback paths, so that the silence after it
        // has something to fade.
        run(*v, makeInput(size_t(v->numInputs()), size_t(rate), Signal::Noise), {512});
        Channels out = run(*v, makeInput(size_t(v->numInputs()), size_t(rate * 10), Signal::Silence), {512});
        // Starts the count one second before the end: at 48000 Hz that is sample 432000 of 480000.
        // Subnormal values while a tail is still fading are accepted; what must not remain is a
        // state that sits there, since many processors compute with such numbers much more slowly.
        Counts c = count(out, out.empty() ? 0 : out[0].size() - size_t(rate));
        if (c.subnormal)
            p.push_back("at " + str(rate) + " Hz: " + std::to_string(c.subnormal) +
                        " subnormal samples in the last second of ten seconds of silence");
        expectFinite(p, out, "silence at " + str(rate) + " Hz");
    }
    return p;
}

// --- 10. block split, in place, accumulate ------------------------------------------------------------
Problems blockSplit(const std::string& path) {
    Problems p;
    const size_t frames = 16384;
    Channels reference;
    // The first pattern is the reference for the others, so it has to stay first.
    const std::vector<std::vector<size_t>> patterns = {{frames}, {1}, {13}, {137}, {13, 137, 1, 512}};
    for (const auto& pattern : patterns) {
        auto v = load(path, p);
        if (!v) return p;
        start(*v, 44100, 8192);
        // Each pattern gets a new instance with the same random settings, so the block sizes are
        // the one thing that differs.
        randomise(*v, kSeed);
        // An effect may ramp to its settings from where it starts by host block (part of some effects'
        // design); what must not depend on the host's blocks is the processing from then on. Every pattern
        // starts with the same second in the same blocks.
        run(*v, makeInput(size_t(v->numInputs()), 44100, Signal::Noise, kSeed + 1), {4096});
        Channels in = makeInput(size_t(v->numInputs()), frames, Signal::Noise);
        Channels out = run(*v, in, pattern);
        // Taken on the first pass; later patterns are compared with it and not with one another,
        // so small deviations do not add up unseen.
        if (reference.empty()) {
            reference = out;
            continue;
        }
        double d = maxDifference(out, reference);
        // Splitting blocks may change the order of float operations slightly, hence a small
        // tolerance instead of equality.
        if (d > 1e-5)
            p.push_back("blocks of " + std::to_string(pattern[0]) + (pattern.size() > 1 ? ", ..." : "") +
                        " differ from one block by " + str(d));
    }
    return p;
}

Problems inPlace(const std::string& path) {
    Problems p;
    const size_t frames = 4096, block = 256;
    // Two instances are needed because rendering changes the state: the second run on one instance
    // would start with the tail of the first.
    auto a = load(path, p), b = load(path, p);
    if (!a || !b) return p;
    start(*a, 44100, block);
    start(*b, 44100, block);
    randomise(*a, kSeed);
    randomise(*b, kSeed);
    Channels in = makeInput(size_t(a->numInputs()), frames, Signal::Noise);
    Channels separate = run(*a, in, {block});
    // The same through one set of buffers: output c is input c where both exist.
    const size_t nIn = size_t(std::max(b->numInputs(), 0)), nOut = size_t(b->numOutputs());
    // Enough buffers for whichever side has more channels. With one input and two outputs there
    // are two, and the input shares the first.
    const size_t nBuf = std::max({nIn, nOut, size_t(1)});
    Channels bufs(nBuf, std::vector<float>(block));
    Channels shared(nOut, std::vector<float>(frames));
    std::vector<float*> ip, op;
    // The input and output lists point into the same buffers, so writing output c destroys input
    // c. A plug-in that writes one channel before it has read the others' matching samples, or
    // reads an input again later, gives itself away here.
    for (size_t c = 0; c < std::max<size_t>(nIn, 1); ++c) ip.push_back(bufs[c].data());
    for (size_t c = 0; c < nOut; ++c) op.push_back(bufs[c].data());
    for (size_t off = 0; off < frames; off += block) {
        // Has to be repeated per block, as the previous call replaced the input with its output.
        // Buffers that serve as output only are filled too and must simply be overwritten.
        for (size_t c = 0; c < nBuf; ++c) std::copy_n(in[c % in.size()].begin() + long(off), block, bufs[c].begin());
        // Called directly, since run would keep input and output apart. 4096 is a whole multiple
        // of 256, so the last block is a full one and no copy passes the end.
        b->processReplacing(ip.data(), op.data(), VstInt32(block));
        for (size_t c = 0; c < nOut; ++c) std::copy_n(bufs[c].begin(), block, shared[c].begin() + long(off));
    }
    double d = maxDifference(shared, separate);
    if (d > 1e-6) p.push_back("processing in place differs from separate buffers by " + str(d));
    return p;
}

Problems accumulate(const std::string& path) {
    Problems p;
    const size_t frames = 4096, block = 256;
    // Large enough that a missing or doubled contribution far exceeds the tolerance, and exact in
    // binary, so it adds no error of its own.
    const float base = 0.25f;
    auto a = load(path, p), b = load(path, p);
    if (!a || !b) return p;
    start(*a, 44100, block);
    start(*b, 44100, block);
    randomise(*a, kSeed);
    randomise(*b, kSeed);
    Channels in = makeInput(size_t(a->numInputs()), frames, Signal::Noise);
    Channels replaced = run(*a, in, {block});
    Channels added = run(*b, in, {block}, {}, true, base);
    for (auto& c : added)
        for (float& x : c) x -= base;
    double d = maxDifference(added, replaced);
    // Looser than the 1e-6 used below, because adding to 0.25 and subtracting it again rounds each
    // sample.
    if (d > 1e-5) p.push_back("process (accumulating) differs from processReplacing plus what was there by " + str(d));
    // processReplacing owes nothing to what the host left in the output buffers.
    auto c = load(path, p);
    if (!c) return p;
    start(*c, 44100, block);
    randomise(*c, kSeed);
    // The same render as the first, but with 0.25 in the output buffers beforehand. Nothing is
    // subtracted this time: a correct result has no trace of it, and a sample the plug-in skips
    // still reads 0.25.
    Channels overwritten = run(*c, in, {block}, {}, false, base);
    d = maxDifference(overwritten, replaced);
    if (d > 1e-6) p.push_back("processReplacing leaves part of what was in the output buffers (off by " + str(d) + ")");
    return p;
}

// --- 12. rate and block changes --------------------------------------------------------------------------
Problems rateChange(const std::string& path) {
    Problems p;
    auto v = load(path, p);
    if (!v) return p;
    start(*v, 44100, 512);
    // All stages use one instance, so each change of rate or block size meets the state left by
    // the stage before.
    auto go = [&](size_t block, const std::string& where) {
        expectFinite(p, run(*v, makeInput(size_t(v->numInputs()), 8192, Signal::Noise), {block}), where);
    };
    go(512, "at 44100 Hz");
    v->setSampleRate(96000);
    go(512, "after a change to 96000 Hz without a suspend");
    // Announced before the larger blocks arrive, as a plug-in may size its internal buffers by
    // this value. It is still switched on and has to cope with that.
    v->setBlockSize(4096);
    go(4096, "after a change to blocks of 4096 without a suspend");
    // From here on the changes are bracketed by suspend and resume, first down to a low rate and
    // small blocks, then up to the highest rate and the largest blocks.
    v->suspend();
    v->setSampleRate(22050);
    v->setBlockSize(64);
    v->resume();
    go(64, "after a change to 22050 Hz and blocks of 64 with a suspend");
    v->suspend();
    v->setSampleRate(192000);
    v->setBlockSize(8192);
    v->resume();
    go(8192, "after a change to 192000 Hz and blocks of 8192 with a suspend");
    return p;
}

// --- 13. no allocation and no lock while rendering
// --------------------------------------------------------------------
Problems noAllocation(const std::string& path) {
    Problems p;
    auto v = load(path, p);
    if (!v) return p;
    start(*v, 44100, 512);
    const size_t block = 512;
    // All buffers and pointer lists are made before any counting starts, so that the test's own
    // vectors are not charged to the plug-in.
    Channels in(std::max<size_t>(size_t(v->numInputs()), 1), std::vector<float>(block, 0.1f));
    Channels out(size_t(v->numOutputs()), std::vector<float>(block));
    std::vector<float*> ip, op;
    for (auto& c : in) ip.push_back(c.data());
    for (auto& c : out) op.push_back(c.data());
    long seen = 0, locks = 0;
    for (int k = 0; k < 64; ++k) {
        // Changing input without calling anything that might allocate, between -0.5 and just under
        // 0.5. For k = 0 the first sample is -0.5, the second 1919 / 2000 - 0.5 = 0.4595. Only the
        // first channel varies; the others stay at 0.1.
        for (size_t i = 0; i < block; ++i) in[0][i] = float((i * 7919 + size_t(k) * 104729) % 2000) / 2000.0f - 0.5f;
        // Placed directly before the render call and stopped directly after it, so that the counts
        // cover that call and little else.
        CountAllocations guard;
        // Both render functions are covered in turn. The replacing call on odd rounds also clears
        // what the accumulating one left, so the sums do not grow over the 64 rounds.
        if (k % 2)
            v->processReplacing(ip.data(), op.data(), VstInt32(block));
        else
            v->processAccumulating(ip.data(), op.data(), VstInt32(block));
        seen += guard.stop();
        locks += guard.locks();
    }
    // The messages are built after the loop, outside the counted stretch, because making a string
    // may itself allocate.
    if (seen) p.push_back(std::to_string(seen) + " heap allocations or releases inside render calls");
    if (locks) p.push_back(std::to_string(locks) + " mutex locks inside render calls");
    return p;
}

// --- 14. MIDI ----------------------------------------------------------------------------------------------
Problems midi(const std::string& path) {
    Problems p;
    auto v = load(path, p);
    if (!v) return p;
    start(*v, 44100, 256);
    std::mt19937 rng(kSeed);
    Channels in = makeInput(size_t(v->numInputs()), 44100, Signal::Noise);
    // The block of one frame puts all its events on frame 0, which is first and last at once.
    Channels out = run(*v, in, {256, 1, 77}, [&](size_t, size_t n) {
        std::vector<VstMidiEvent> events;
        // Between 0 and 4 events, so some blocks arrive without any.
        const int count = int(rng() % 5);
        for (int k = 0; k < count; ++k) {
            VstMidiEvent e{};
            e.type = kVstMidiType;
            e.byteSize = sizeof e;
            // Some on the block's last frame; note-offs with no note-on; bytes beyond 127.
            e.deltaFrames = (k == 0) ? VstInt32(n - 1) : VstInt32(rng() % n);
            static const unsigned char kStatus[] = {0x80, 0x90, 0xB0, 0xE0, 0xC0, 0xD0, 0xA0, 0xF8};
            // About half of the events get a random channel in the low four bits, the others
            // channel bits of 0: 0x90 with 5 becomes 0x95, a note-on on the sixth channel. With
            // 0xF8 the low bits choose another system message instead.
            e.midiData[0] = char(kStatus[rng() % 8] | (rng() % 16 & (rng() % 2 ? 0x0f : 0)));
            e.midiData[1] = char(rng() % 256);
            e.midiData[2] = char(rng() % 256);
            events.push_back(e);
        }
        // Hosts send events in time order, and the first one made above sits on the last frame, so
        // unsorted it would come before earlier ones.
        std::sort(events.begin(), events.end(),
                  [](const VstMidiEvent& a, const VstMidiEvent& b) { return a.deltaFrames < b.deltaFrames; });
        v->sendMidi(events);
    });
    expectFinite(p, out, "under random MIDI");
    // Controllers and program changes may move parameters, so these are read as well after the
    // audio.
    expectParamsSane(p, *v, "after random MIDI");
    return p;
}

// --- 15. state round trip ----------------------------------------------------------------------------------
Problems stateRoundTrip(const std::string& path) {
    Problems p;
    auto a = load(path, p);
    if (!a) return p;
    start(*a);
    // Program 1 gets values and a name of its own, so that a bank which stores just the current
    // program is found out. Program 0 is selected again before it gets different values.
    if (a->numPrograms() > 1) {
        a->setProgram(1);
        randomise(*a, kSeed + 1);
        a->setProgramName("second");
        a->setProgram(0);
    }
    randomise(*a, kSeed);
    a->setProgramName("round trip");
    for (bool bank : {true, false}) {
        const std::string kind = bank ? "bank" : "program";
        std::string image, again, error;
        if (!host::saveFxState(*a, bank, image, error)) {
            p.push_back("saving the " + kind + ": " + error);
            continue;
        }
        auto b = load(path, p);
        if (!b) return p;
        start(*b);
        // The target is a new instance with default settings, so any match with a must come from
        // the image.
        if (!host::loadFxState(*b, image, error)) {
            p.push_back("restoring the " + kind + ": " + error);
            continue;
        }
        for (VstInt32 i = 0; i < a->numParams(); ++i)
            if (std::fabs(a->getParam(i) - b->getParam(i)) > 1e-6f) {
                p.push_back(kind + ": parameter " + std::to_string(i) + " is " + str(a->getParam(i)) + ", restored " +
                            str(b->getParam(i)));
                break;
            }
        if (a->programName() != b->programName())
            p.push_back(kind + ": program name '" + a->programName() + "' restored as '" + b->programName() + "'");
        // Only a bank carries the other programs. Both instances switch, so the values compared
        // belong to program 1 on either side.
        if (bank && a->numPrograms() > 1) {
            a->setProgram(1);
            b->setProgram(1);
            for (VstInt32 i = 0; i < a->numParams(); ++i)
                if (std::fabs(a->getParam(i) - b->getParam(i)) > 1e-6f) {
                    p.push_back("bank: program 1, parameter " + std::to_string(i) + " is " + str(a->getParam(i)) +
                                ", restored " + str(b->getParam(i)));
                    break;
                }
            // Going back to program 0 is needed: the bank is saved again below, and a different
            // current program could change the bytes.
            a->setProgram(0);
            b->setProgram(0);
        }
        if (!host::saveFxState(*b, bank, again, error))
            p.push_back("saving the restored " + kind + ": " + error);
        else if (again != image)
            p.push_back("saving the restored " + kind + " does not give the same bytes");
    }
    return p;
}

// --- 15b. a restored session plays as it was saved ----------------------------------------------------------
// Saves the state as a host does (the chunk where the plug-in offers program chunks, else every parameter's
// value), restores it into a new instance as hosts do, and compares what both instances render from there.
// With program chunks the state is saved on a program other than the start-up one and other than the first,
// after an edit, and restored in the orders hosts use: Ardour 7's (the values it read, in index order, then
// effMainsChanged(1), effSetProgram without a bracket, the bank chunk as effGetChunk(0) gave it, then
// effMainsChanged off and on), a .fxb file's (the bank, then its program), the bank chunk alone, and the
// program chunk. Without them every parameter is set in index order, with and without the program bracket
// some hosts send.
Problems statePlayback(const std::string& path) {
    Problems p;
    auto a = load(path, p);
    if (!a) return p;
    start(*a);
    const bool chunks = a->programsAreChunks();
    VstInt32 saved = a->program();
    if (chunks) {
        const VstInt32 startup = saved;
        // Takes the first of 2, 1 and 3 that exists and is not the start-up program. Starting on 0
        // with four programs gives 2, with two programs gives 1; starting on 2 gives 1. With a
        // single program the start-up one stays.
        for (VstInt32 k : {2, 1, 3})
            if (k < a->numPrograms() && k != startup) {
                saved = k;
                break;
            }
        // Comes before the random values, so that the edit belongs to the program the state is
        // saved on.
        a->setProgram(saved);
    }
    // As a user sets a plug-in up, in an order of their own: here from the last parameter to the first,
    // the reverse of the order in which hosts restore them.
    {
        std::mt19937 rng(kSeed + 11);
        std::uniform_real_distribution<float> dist(0.0f, 1.0f);
        // Plug-ins whose parameters affect each other may end up differently depending on the
        // order, and this makes such a dependence show when the values are restored upwards.
        for (VstInt32 i = a->numParams() - 1; i >= 0; --i) a->setParam(i, dist(rng));
    }
    if (chunks) a->setProgramName("played back");
    // What a host keeps: the values it shows (read first, as a host polls them), then the state.
    std::vector<float> values;
    for (VstInt32 i = 0; i < a->numParams(); ++i) values.push_back(a->getParam(i));
    std::string bankImage, programImage, bankChunk, error;
    if (chunks) {
        if (!host::saveFxState(*a, true, bankImage, error) || !host::saveFxState(*a, false, programImage, error) ||
            !a->getChunk(bankChunk, false)) {
            // getChunk takes no error string, so an error left empty is replaced by a text for the
            // missing bank chunk.
            p.push_back("saving the state: " + (error.empty() ? std::string("no bank chunk") : error));
            return p;
        }
    }
    const std::string savedName = a->programName();
    const Channels in = makeInput(size_t(a->numInputs()), 8192, Signal::Noise);
    // This is the first audio that a renders, just as it will be for each restored instance, so
    // neither side brings a tail from earlier input. The state was saved before it, so rendering
    // cannot have altered what is restored.
    const Channels reference = run(*a, in, {512});

    // One way of restoring. The lambdas hold references to values, saved, the images and error,
    // all of which live until the function returns.
    struct Form {
        const char* name;
        // Brings a freshly loaded instance to where it plays; false when a step failed.
        std::function<bool(Vst2Plugin&)> restore;
        // For chunks this is 0.0, so the restored instance has to render equal samples, not merely
        // close ones.
        double tolerance;     // parameter values pass through the host's floats; a chunk is the state itself
        bool onSavedProgram;  // the restore brings back the program it was saved on
    };
    std::vector<Form> forms;
    if (chunks) {
        forms.push_back({"Ardour's order (values, program, bank)",
                         [&](Vst2Plugin& b) {
                             // Does not use start, because the parameter values have to arrive
                             // before the plug-in is switched on for the first time.
                             b.open();
                             b.setSampleRate(44100);
                             b.setBlockSize(512);
                             b.dispatch(effSetBypass, 0, 0);
                             for (VstInt32 i = 0; i < b.numParams(); ++i) b.setParam(i, values[size_t(i)]);
                             b.dispatch(effMainsChanged, 0, 1);
                             // Selecting the program replaces the values set just before with that
                             // program's own, so the bank chunk that follows must bring back the
                             // edited ones.
                             b.dispatch(effSetProgram, 0, saved);
                             b.setChunk(bankChunk, false);
                             // Switching off and on after the chunk makes the plug-in reset with
                             // the restored settings in place; they have to survive that.
                             b.dispatch(effMainsChanged, 0, 0);
                             b.dispatch(effMainsChanged, 0, 1);
                             return true;
                         },
                         0.0, true});
        forms.push_back({"the bank chunk",
                         [&](Vst2Plugin& b) {
                             start(b);
                             return host::loadFxState(b, bankImage, error);  // the bank, then its program
                         },
                         0.0, true});
        forms.push_back({"the bank chunk alone",
                         [&](Vst2Plugin& b) {
                             start(b);
                             // No program is selected afterwards, so the chunk alone has to bring
                             // back which program was current.
                             b.setChunk(bankChunk, false);
                             return true;
                         },
                         0.0, true});
        // Loads into whichever program the new instance is on, so the program number and name are
        // not compared for this form.
        forms.push_back({"the program chunk",
                         [&](Vst2Plugin& b) {
                             start(b);
                             return host::loadFxState(b, programImage, error);
                         },
                         0.0, false});
    } else {
        auto setAll = [&values](Vst2Plugin& b) {
            for (VstInt32 i = 0; i < b.numParams(); ++i) b.setParam(i, values[size_t(i)]);
        };
        // The forms outlive this block: each keeps its own copy of setAll.
        forms.push_back({"every parameter in index order",
                         [setAll](Vst2Plugin& b) {
                             start(b);
                             setAll(b);
                             return true;
                         },
                         1e-4, false});
        forms.push_back({"every parameter inside the program bracket",
                         [setAll](Vst2Plugin& b) {
                             start(b);
                             // Between the two bracket opcodes a plug-in may hold back its
                             // recalculation until the end; it must not lose any of the values set
                             // meanwhile.
                             b.dispatch(effBeginSetProgram);
                             setAll(b);
                             b.dispatch(effEndSetProgram);
                             return true;
                         },
                         1e-4, false});
    }
    for (const Form& f : forms) {
        auto b = load(path, p);
        if (!b) return p;
        // The restore functions write into this shared string, and a message from an earlier form
        // must not appear under a later one.
        error.clear();
        if (!f.restore(*b)) {
            p.push_back("restoring " + std::string(f.name) + ": " + error);
            continue;
        }
        // The name is compared only when the number is right, since another program's name would
        // just repeat the same finding. The audio is compared in either case.
        if (f.onSavedProgram && b->program() != saved)
            p.push_back("restored from " + std::string(f.name) + ", it is on program " + std::to_string(b->program()) +
                        ", saved on " + std::to_string(saved));
        else if (f.onSavedProgram && b->programName() != savedName)
            p.push_back("restored from " + std::string(f.name) + ", its program is named '" + b->programName() +
                        "', saved as '" + savedName + "'");
        const double d = maxDifference(reference, run(*b, in, {512}));
        if (d > f.tolerance)
            p.push_back("restored from " + std::string(f.name) + ", it renders up to " + str(d) +
                        " away from the instance that saved it");
    }
    return p;
}

// --- 16. hostile state ---------------------------------------------------------------------------------------
Problems stateFuzz(const std::string& path) {
    Problems p;
    auto v = load(path, p);
    if (!v) return p;
    start(*v);
    randomise(*v, kSeed);
    std::string valid;
    std::vector<std::pair<bool, std::string>> states;  // (is preset, data)
    std::mt19937 rng(kSeed);
    // Draws on the seeded generator, so a state that breaks the plug-in comes back in the next
    // run.
    auto randomBytes = [&](size_t n) {
        std::string s(n, '\0');
        for (char& c : s) c = char(rng());
        return s;
    };
    for (bool preset : {false, true}) {
        // The string is overwritten on the second pass, so after the loop it holds the program
        // chunk. The last part of the check relies on that when it restores it as a preset.
        v->getChunk(valid, preset);
        states.emplace_back(preset, std::string());
        // Every prefix of a short chunk; for a long one the first 512 and a spread of others.
        const size_t n = valid.size();
        // Short prefixes cut through headers and length fields, so they are tried byte by byte up
        // to 512; beyond that the step is n / 256. A chunk of 10000 bytes continues with 512, 551,
        // 590 and so on.
        for (size_t k = 1; k < n; k += (k < 512 ? 1 : std::max<size_t>(n / 256, 1)))
            states.emplace_back(preset, valid.substr(0, k));
        // The valid state comes first and is followed by 4096 bytes too many, so a reader must not
        // take the total length for the length of its contents.
        states.emplace_back(preset, valid + randomBytes(4096));
        std::string flipped = valid;
        // Inverts bytes 0, 7, 14 and so on, which damages fields at varying offsets while the
        // length stays right.
        for (size_t k = 0; k < flipped.size(); k += 7) flipped[k] = char(~flipped[k]);
        states.emplace_back(preset, flipped);
        for (size_t len : {1u, 4u, 16u, 100u, 1000u, 70000u}) states.emplace_back(preset, randomBytes(len));
        states.emplace_back(preset, std::string(valid.size(), '\xff'));
    }
    Channels in = makeInput(size_t(v->numInputs()), 256, Signal::Noise);
    // All states go into the same instance one after another, so damage that builds up is found
    // too. Audio is rendered after each, because a bad value may be accepted quietly and do harm
    // only there.
    for (const auto& [preset, data] : states) {
        // An empty state is sent as a null pointer with length 0. As index, preset becomes 1 for a
        // program and 0 for a bank.
        if (data.empty())
            v->dispatch(effSetChunk, preset, 0, nullptr);
        else
            v->setChunk(data, preset);
        {
            expectFinite(p, run(*v, in, {256}), "after a damaged state");
            expectParamsSane(p, *v, "after a damaged state");
            if (p.size() > 4) return p;
        }
    }
    // The instance still works: a valid state restores.
    randomise(*v, kSeed + 5);
    // Empty when the plug-in has no program chunk to give, in which case there is nothing to
    // restore.
    if (!valid.empty()) {
        std::string now;
        v->setChunk(valid, true);
        v->getChunk(now, true);
        if (now.empty()) p.push_back("after damaged states, a valid state no longer restores");
    }
    expectFinite(p, run(*v, in, {256}), "after damaged states");
    // Program and bank files of another plug-in are refused.
    std::string image, error;
    if (host::saveFxState(*v, true, image, error) && image.size() > 20) {
        // In a VST 2 bank file the unique id takes bytes 16 to 19, after four fields of four
        // bytes. Flipping this bit in its first byte turns 'T' (0x54) into 't' (0x74), for
        // example, so the file is intact but belongs to another id. The size test above makes the
        // index valid.
        image[16] ^= 0x20;  // the unique id
        // Here success is the failure: the data itself would fit, so the id is the sole reason to
        // refuse it.
        if (host::loadFxState(*v, image, error)) p.push_back("a bank of another plug-in is accepted");
    }
    return p;
}

// --- 17. programs -----------------------------------------------------------------------------------------
Problems programs(const std::string& path) {
    Problems p;
    auto v = load(path, p);
    if (!v) return p;
    start(*v);
    const VstInt32 n = v->numPrograms();
    std::vector<std::vector<float>> values(static_cast<size_t>(n));
    // Nothing is edited in this pass, so the values kept are the ones the programs come with.
    for (VstInt32 k = 0; k < n; ++k) {
        v->setProgram(k);
        if (v->program() != k)
            p.push_back("program " + std::to_string(k) + " does not load (current is " + std::to_string(v->program()) +
                        ")");
        std::string name = v->programName();
        if (name.empty()) p.push_back("program " + std::to_string(k) + " has no name");
        // The indexed name is optional. An empty one counts as a problem only when the plug-in
        // says it has answered.
        bool answered = false;
        std::string indexed = v->programNameIndexed(k, &answered);
        if (answered && indexed.empty()) p.push_back("program " + std::to_string(k) + " has no indexed name");
        for (VstInt32 i = 0; i < v->numParams(); ++i) values[size_t(k)].push_back(v->getParam(i));
    }
    // Back and forth: each program shows its values again.
    for (VstInt32 k = n - 1; k >= 0; --k) {
        // Goes to another program first, so that selecting k is a real change: with three programs
        // and k = 2 it goes to 0 and then to 2. With a single program both calls select program 0.
        v->setProgram((k + 1) % n);
        v->setProgram(k);
        for (VstInt32 i = 0; i < v->numParams(); ++i)
            if (std::fabs(v->getParam(i) - values[size_t(k)][size_t(i)]) > 1e-6f) {
                p.push_back("program " + std::to_string(k) + ", parameter " + std::to_string(i) + " reads " +
                            str(v->getParam(i)) + " after switching back, " + str(values[size_t(k)][size_t(i)]) +
                            " before");
                break;
            }
    }
    return p;
}

// An entry holds the name to ask for, a description, and the function that takes the plug-in's
// path. A check missing from this table is not reachable from outside, as the functions have no
// external linkage.
const std::vector<Check> kChecks = {
    // clang-format off
    {"lifecycle", "create, open, resume, suspend and close in every order; instances independent", lifecycle},
    {"entry", "version-0 host refused; record magic, counts, id and function pointers", entry},
    {"host-quirks", "re-entry from host requests, rate before open and while running, stray suspend, unclosed instance", hostQuirks},
    {"identity-strings", "texts fit VST 2.4 buffers; unknown and negative indices touch nothing", identityStrings},
    {"parameter-ranges", "defaults inside 0..1, ends and default read back, values have texts", parameterRanges},
    {"parameter-fuzz", "random, boundary and out-of-range values between and inside blocks", parameterFuzz},
    {"rates-blocks", "rates 22.05-192 kHz x blocks 1-8192 x noise, silence, DC, impulse, subnormal input; no subnormals after silence", ratesAndBlocks},
    {"block-split", "one block equals 1-sample and odd splits", blockSplit},
    {"in-place", "input buffer == output buffer equals separate buffers", inPlace},
    {"accumulate", "process adds to the output, processReplacing overwrites it", accumulate},
    {"rate-change", "rate and block size change with and without a suspend", rateChange},
    {"realtime-safe", "no heap allocation and no mutex lock inside render calls", noAllocation},
    {"midi", "random, stray and out-of-range MIDI, events on the last frame", midi},
    {"state-roundtrip", "bank and program state restore into a new instance byte-identically", stateRoundTrip},
    {"state-playback", "a state restored as hosts restore it (Ardour 7's order, .fxb, the bank alone) comes back on its program and renders what the saving instance renders", statePlayback},
    {"state-fuzz", "empty, truncated, oversized, damaged and foreign states leave the instance working", stateFuzz},
    {"programs", "every program loads with its name; switching back restores values", programs},
    // clang-format on
};

}  // namespace

// Refers to a table built during static initialisation, so it must not be used from initialisers
// in other source files, which may run earlier.
const std::vector<Check>& checks() { return kChecks; }

// Needs the exact name, including case and hyphens, and gives null for an unknown one. The pointer
// leads into the table and stays valid for the rest of the program, so the caller must not delete
// it.
const Check* findCheck(const std::string& name) {
    for (const auto& c : kChecks)
        if (name == c.name) return &c;
    return nullptr;
}

}  // namespace tamblor::test::vst2
