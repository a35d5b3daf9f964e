/*
 * Puts one Audio Unit of a loaded bundle through a table of named checks and reports what goes
 * wrong as text. A check takes a Target (bundle, entry, random seed), opens fresh units through
 * openUnit, usually brings them up with setup, pushes generated signals through renderAll and
 * returns the messages it gathered; an empty list is a pass. Noise and random values start from
 * the target's seed. The replaced operator new and the gInRender flag work as a pair: renderAll
 * raises the flag around the render call and noAllocation reads the count. The view checks build a
 * view over a unit in a test window and run the event loops between steps. checks() is the table,
 * and findCheck looks a check up by name.
 */
#include "au_checks.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "testsupport.h"
#include "window.h"

#include <AudioUnit/AudioUnitCarbonView.h>

// ---------------------------------------------------------------- allocation hook
// Counts operator new calls made while the test thread is inside a render call (bundles resolve
// operator new to this program's).
namespace tamblor::test::au {
// Counts up across render calls until noAllocation sets it back to zero.
std::atomic<long> gRenderAllocations{0};
// One flag per thread, so allocations that other threads make during a render are not counted
// against it.
thread_local bool gInRender = false;
}  // namespace tamblor::test::au

// Shared body of the replaced allocation operators. It counts first and then allocates with the C
// library, so memory taken by a direct malloc call never shows in the count. An `align` of 0 means
// the caller asked for no special alignment.
static void* countedAlloc(std::size_t n, std::size_t align = 0) {
    if (tamblor::test::au::gInRender) tamblor::test::au::gRenderAllocations.fetch_add(1);
    // malloc(0) may return null, which the test below would take for lack of memory, while
    // operator new must give a real pointer for size 0.
    if (n == 0) n = 1;
    // malloc already meets any alignment up to that of max_align_t. Beyond it aligned_alloc is
    // used, with the size rounded up to a multiple of the alignment: 100 bytes at alignment 64
    // become (100 + 63) / 64 * 64 = 128.
    void* p =
        align > alignof(std::max_align_t) ? std::aligned_alloc(align, (n + align - 1) / align * align) : std::malloc(n);
    if (!p) throw std::bad_alloc();
    return p;
}
void* operator new(std::size_t n) { return countedAlloc(n); }
void* operator new[](std::size_t n) { return countedAlloc(n); }
// The nothrow forms must report failure as null, so the bad_alloc thrown by countedAlloc is caught
// here and does not reach the noexcept boundary, where it would end the program.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return countedAlloc(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return countedAlloc(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t n, std::align_val_t a) { return countedAlloc(n, (std::size_t)a); }
void* operator new[](std::size_t n, std::align_val_t a) { return countedAlloc(n, (std::size_t)a); }
// Memory from malloc and from aligned_alloc both goes back through free, so the delete operators
// can ignore size and alignment. They have to be replaced together with the new operators, or
// memory would be released by a different allocator than the one that gave it.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace tamblor::test::au {

namespace {

using host::AUUnit;
using Planar = std::vector<std::vector<float>>;

// Needs a Failures variable named `f` in scope. A failed condition is noted and the check goes on,
// so code that depends on the condition must test it again itself. `msg` is evaluated only on
// failure, which keeps the string building out of passing runs. The do/while makes the macro one
// statement, usable in an unbraced loop body.
#define CHECK_THAT(cond, msg)                       \
    do {                                            \
        if (!(cond)) f.push_back(std::string(msg)); \
    } while (0)

// Short form for messages: %g keeps six significant digits, so 0.1234567 prints as 0.123457. Where
// two close floats must be told apart, use exact().
std::string num(double v) {
    char b[64];
    snprintf(b, sizeof b, "%g", v);
    return b;
}

// Enough digits that two different floats never print alike.
std::string exact(float v) {
    // Nine significant digits are enough for a 32-bit float; 0.1f prints as 0.100000001.
    char b[64];
    snprintf(b, sizeof b, "%.9g", (double)v);
    return b;
}

// Returns null after noting the reason in `f`, so callers only test the pointer and return `f` as
// it is. The unit closes when the returned pointer goes out of scope.
std::unique_ptr<AUUnit> openUnit(const Target& t, Failures& f) {
    std::string error;
    auto u = AUUnit::open(t.bundle, error, &t.entry);
    if (!u) f.push_back("open: " + error);
    return u;
}

// Format, maximum frames, tempo, Initialize. Channels: the configuration a stereo host picks.
bool setup(AUUnit& u, Failures& f, double rate = 44100, UInt32 maxFrames = 4096, UInt32 channels = 2) {
    // The in/out pair comes from the unit's own choice for the wanted channel count, so the unit
    // may end up with other counts than `channels`. Later code reads them back through
    // inputChannels() and outputChannels().
    auto [in, out] = u.chooseChannels(channels);
    // Format and maximum frames are set before Initialize, since a unit sizes its buffers from
    // them there. The first refusal is noted and ends the setup, leaving the unit uninitialised.
    ComponentResult r = u.setFormat(rate, in, out);
    if (r != noErr) {
        f.push_back("stream format " + num(rate) + " Hz " + std::to_string(in) + "/" + std::to_string(out) +
                    " refused: " + std::to_string(r));
        return false;
    }
    if ((r = u.setMaxFrames(maxFrames)) != noErr) {
        f.push_back("maximum frames " + std::to_string(maxFrames) + " refused: " + std::to_string(r));
        return false;
    }
    u.setTempo(120);
    if ((r = u.initialize()) != noErr) {
        f.push_back("Initialize failed: " + std::to_string(r));
        return false;
    }
    return true;
}

// The order matters to readers of failures: processing prints the signal as its number, so Noise
// is 0, Silence 1, DC 2 and Impulse 3.
enum class Signal { Noise, Silence, DC, Impulse };
// Builds one vector per channel, zeroed first, so Silence needs no work and Impulse sets a single
// sample. Noise uses seed + c, which gives the channels different sequences that repeat for the
// same seed. Checks that compare two runs rely on that repetition.
Planar makeInput(Signal s, UInt32 channels, size_t frames, uint32_t seed) {
    Planar in(channels, std::vector<float>(frames, 0.0f));
    for (UInt32 c = 0; c < channels; ++c) {
        switch (s) {
        case Signal::Noise: Noise(seed + c, 0.9f).fill(in[c]); break;
        case Signal::DC: std::fill(in[c].begin(), in[c].end(), 1.0f); break;
        // Needs at least one frame.
        case Signal::Impulse: in[c][0] = 1.0f; break;
        case Signal::Silence: break;
        }
    }
    return in;
}

// Renders all of `in` in blocks of the repeating `pattern`; false (and a failure) on an error.
bool renderAll(AUUnit& u, const Planar& in, Planar& out, const std::vector<size_t>& pattern, Failures& f,
               bool unitBuffers = false, bool countAllocations = false) {
    const UInt32 nIn = u.inputChannels(), nOut = u.outputChannels();
    // The input's length decides how much is rendered, and `out` is resized and cleared to match.
    // What it held from an earlier call is lost.
    const size_t frames = in.empty() ? 0 : in[0].size();
    out.assign(nOut, std::vector<float>(frames, 0.0f));
    bool ok = true;
    forEachBlock(frames, pattern, [&](size_t off, size_t n) {
        // Returning from the lambda only skips one block, so `ok` makes the blocks after a failed
        // one do nothing and a single error gives a single message.
        if (!ok) return;
        std::vector<const float*> ip;
        std::vector<float*> op;
        // Channels of `in` are reused in turn when the unit has more inputs than `in` has: two
        // channels feed three inputs as 0, 1, 0. With fewer inputs the extra channels go unused.
        // That is why lifecycle can pass two channels whatever the unit takes.
        for (UInt32 c = 0; c < nIn; ++c) ip.push_back(in[c % in.size()].data() + off);
        for (UInt32 c = 0; c < nOut; ++c) op.push_back(out[c].data() + off);
        // Raised only around the render call. The pointer vectors above and the failure text below
        // allocate too, and they would be charged to the unit if the flag stayed up longer.
        gInRender = countAllocations;
        ComponentResult r = u.render(ip.data(), nIn, op.data(), nOut, (UInt32)n, unitBuffers);
        gInRender = false;
        if (r != noErr) {
            f.push_back("render of " + std::to_string(n) + " frames failed: " + std::to_string(r));
            ok = false;
        }
    });
    return ok;
}

// Stops at the first channel with a NaN or an infinity, so one bad render gives one message.
// `what` opens the message and should say which situation was being tried.
bool allFinite(const Planar& out, Failures& f, const std::string& what) {
    for (size_t c = 0; c < out.size(); ++c) {
        ValueCounts v = countValues(out[c]);
        if (!v.finite()) {
            f.push_back(what + ": channel " + std::to_string(c) + " has " + std::to_string(v.nan) + " NaN and " +
                        std::to_string(v.inf) + " infinite values");
            return false;
        }
    }
    return true;
}

// Draws one of eight cases: the minimum, the maximum, the default, a value below the range, one
// above it, NaN, and two cases inside the range. Values outside are at least half a span away. For
// a range of 0 to 10 and a draw of 0.5, case 3 gives -7.5, case 4 gives 17.5 and the default
// branch 7.5.
float randomValue(Noise& rng, const AUUnit::Parameter& p) {
    const float mn = p.info.minValue, mx = p.info.maxValue, span = mx - mn;
    switch (rng.nextInt() % 8) {
    case 0: return mn;
    case 1: return mx;
    case 2: return p.info.defaultValue;
    case 3: return mn - span * (0.5f + 0.5f * std::fabs(rng.next()));
    case 4: return mx + span * (0.5f + 0.5f * std::fabs(rng.next()));
    case 5: return NAN;
    default: return mn + span * (0.5f + 0.5f * rng.next());
    }
}

// For checks that compare values exactly or must keep to legal settings. On/off, indexed and
// named-step parameters get whole numbers, so a unit that stores such steps whole still reads back
// what was set. The clamp comes after the rounding because rounding can leave the range: with a
// maximum of 2.5, a value of 2.5 rounds to 3 and is brought back to 2.5.
float inRangeValue(Noise& rng, const AUUnit::Parameter& p) {
    float v = p.info.minValue + (p.info.maxValue - p.info.minValue) * (0.5f + 0.5f * rng.next());
    if (p.info.unit == kAudioUnitParameterUnit_Boolean || p.info.unit == kAudioUnitParameterUnit_Indexed ||
        !p.valueStrings.empty())
        v = std::round(v);
    return std::clamp(v, p.info.minValue, p.info.maxValue);
}

// ---------------------------------------------------------------- 1 lifecycle

Failures lifecycle(const Target& t) {
    Failures f;
    // The returned pointer is dropped at once, so the unit is closed before the next one opens.
    for (int i = 0; i < 3; ++i) openUnit(t, f);  // open and close without Initialize
    {
        auto u = openUnit(t, f);
        if (!u) return f;
        // The calls go straight to the unit, in orders that a careful host would avoid.
        // Uninitialize before Initialize and repeated calls of either must all answer noErr.
        CHECK_THAT(AudioUnitUninitialize(u->unit()) == noErr, "Uninitialize before Initialize failed");
        if (!setup(*u, f)) return f;
        CHECK_THAT(AudioUnitInitialize(u->unit()) == noErr, "a second Initialize failed");
        CHECK_THAT(AudioUnitUninitialize(u->unit()) == noErr, "Uninitialize failed");
        CHECK_THAT(AudioUnitUninitialize(u->unit()) == noErr, "a second Uninitialize failed");
        CHECK_THAT(u->initialize() == noErr, "Initialize after Uninitialize failed");
        // Successful return codes do not prove that the unit came back to life, so it also has to
        // render finite output after the last Initialize.
        Planar out;
        if (renderAll(*u, makeInput(Signal::Noise, 2, 2048, t.seed), out, {512}, f))
            allFinite(out, f, "after re-initialising");
    }
    {
        auto u = openUnit(t, f);  // closed while initialised
        if (u) setup(*u, f);
    }
    return f;
}

// ---------------------------------------------------------------- 4 identity and indices

Failures identity(const Target& t) {
    Failures f;
    auto u = openUnit(t, f);
    if (!u) return f;
    std::vector<AUUnit::Parameter> params = u->parameters();
    // The highest id in use. Ids above it are unknown to the unit and serve as bad ids below; with
    // no parameters it stays 0 and the first bad id is 1.
    AudioUnitParameterID maxId = 0;
    for (const AUUnit::Parameter& p : params) {
        maxId = std::max(maxId, p.id);
        AudioUnitParameterInfo info;
        // A non-zero fill keeps a missing terminator visible: in a zeroed structure, the bytes
        // after an unterminated name would end it by luck.
        memset(&info, 0x5a, sizeof info);
        UInt32 size = sizeof info;
        AudioUnitGetProperty(u->unit(), kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, p.id, &info, &size);
        const void* nul = memchr(info.name, 0, sizeof info.name);
        CHECK_THAT(nul != nullptr, "parameter " + std::to_string(p.id) + ": name not terminated within 52 bytes");
        // `nul` is tested first for a second reason. If the call failed and left the fill in
        // place, no zero byte is found, and the string pointer, which would be fill bytes as well,
        // is not touched.
        if (nul && (info.flags & kAudioUnitParameterFlag_HasCFNameString) && info.cfNameString) {
            char full[256] = "";
            CFStringGetCString(info.cfNameString, full, sizeof full, kCFStringEncodingUTF8);
            // The name field holds 52 bytes, so 51 plus the terminator. A UTF-8 name of 10 bytes
            // must appear whole and one of 60 bytes must be cut to its first 51. A shorter cut
            // fails on the length and other text fails on the comparison.
            CHECK_THAT(strncmp(full, info.name, strlen(info.name)) == 0 &&
                           strlen(info.name) == std::min<size_t>(strlen(full), 51),
                       "parameter " + std::to_string(p.id) + ": name field '" + info.name +
                           "' differs from its string '" + full + "'");
        }
        CHECK_THAT(!p.name.empty(), "parameter " + std::to_string(p.id) + " has no name");
    }
    for (AudioUnitParameterID bad : {maxId + 1, maxId + 1000, 0xFFFFFFFEu}) {
        // The known fill shows whether a refused request still wrote something, even if only part
        // of the structure. intact() is asked as well, and the result code is judged separately,
        // so either fault is reported alone.
        GuardedBuffer<unsigned char> buf(sizeof(AudioUnitParameterInfo), 0x33);
        UInt32 size = (UInt32)buf.size();
        ComponentResult r = AudioUnitGetProperty(u->unit(), kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global,
                                                 bad, buf.data(), &size);
        bool untouched =
            buf.intact() && std::all_of(buf.data(), buf.data() + buf.size(), [](unsigned char c) { return c == 0x33; });
        CHECK_THAT(r != noErr, "info of unknown parameter " + std::to_string(bad) + " answered");
        CHECK_THAT(untouched, "info of unknown parameter " + std::to_string(bad) + " wrote into the buffer");
    }
    return f;
}

// ---------------------------------------------------------------- 5 parameter ranges

Failures parameterRanges(const Target& t) {
    Failures f;
    auto u = openUnit(t, f);
    if (!u) return f;
    // The unit is only opened, not initialised, so its parameters must be complete and settable in
    // that state.
    for (const AUUnit::Parameter& p : u->parameters()) {
        const std::string id = "parameter " + std::to_string(p.id) + " '" + p.name + "'";
        const float mn = p.info.minValue, mx = p.info.maxValue, d = p.info.defaultValue;
        // Written so that a NaN fails: comparisons with NaN are false, here and in the test of the
        // default below.
        CHECK_THAT(std::isfinite(mn) && std::isfinite(mx) && mn < mx, id + ": bad range " + num(mn) + ".." + num(mx));
        CHECK_THAT(d >= mn && d <= mx, id + ": default " + num(d) + " outside " + num(mn) + ".." + num(mx));
        CHECK_THAT(
            (p.info.flags & kAudioUnitParameterFlag_IsReadable) && (p.info.flags & kAudioUnitParameterFlag_IsWritable),
            id + ": not readable and writable");
        // The ends of the range and the default must read back exactly, with no tolerance. A unit
        // that converts values to an internal scale has to return these three bit-true or equal.
        for (float v : {mn, mx, d}) {
            u->setParameter(p.id, v);
            CHECK_THAT(u->getParameter(p.id) == v, id + ": " + num(v) + " reads back as " + num(u->getParameter(p.id)));
            CHECK_THAT(!u->valueText(p, v).empty(), id + ": no text for " + num(v));
        }
        u->setParameter(p.id, d);
    }
    return f;
}

// ---------------------------------------------------------------- 8 scopes, unknown ids, persistence

Failures scopes(const Target& t) {
    Failures f;
    auto u = openUnit(t, f);
    if (!u) return f;
    std::vector<AUUnit::Parameter> params = u->parameters();
    AudioUnitParameterID maxId = 0;
    for (auto& p : params) maxId = std::max(maxId, p.id);
    float v = 0;
    for (auto& p : params)
        for (AudioUnitScope s : {kAudioUnitScope_Input, kAudioUnitScope_Output}) {
            // The exact error code is required. Another error, or success, counts as an answer in
            // the wrong scope.
            CHECK_THAT(AudioUnitGetParameter(u->unit(), p.id, s, 0, &v) == kAudioUnitErr_InvalidParameter,
                       "parameter " + std::to_string(p.id) + " answers a get in scope " + std::to_string(s));
            CHECK_THAT(AudioUnitSetParameter(u->unit(), p.id, s, 0, 0.5f, 0) == kAudioUnitErr_InvalidParameter,
                       "parameter " + std::to_string(p.id) + " accepts a set in scope " + std::to_string(s));
        }
    for (AudioUnitParameterID bad : {maxId + 1, 0xFFFFFFFEu}) {
        CHECK_THAT(
            AudioUnitGetParameter(u->unit(), bad, kAudioUnitScope_Global, 0, &v) == kAudioUnitErr_InvalidParameter,
            "unknown parameter " + std::to_string(bad) + " answers a get");
        CHECK_THAT(
            AudioUnitSetParameter(u->unit(), bad, kAudioUnitScope_Global, 0, 0.5f, 0) == kAudioUnitErr_InvalidParameter,
            "unknown parameter " + std::to_string(bad) + " accepts a set");
    }
    UInt32 size = 4, x = 0;
    CHECK_THAT(AudioUnitGetProperty(u->unit(), 0x7FFF1234, kAudioUnitScope_Global, 0, &x, &size) ==
                   kAudioUnitErr_InvalidProperty,
               "an unknown property answers");
    // Values survive Initialize, Reset and Uninitialize.
    Noise rng(t.seed);
    // Filled in the order of `params`, so set[i] belongs to params[i] in the comparison below.
    std::vector<float> set;
    for (auto& p : params) {
        set.push_back(inRangeValue(rng, p));
        u->setParameter(p.id, set.back());
    }
    // Exact comparison after each life-cycle step. A changed value is reported under the step just
    // done, and since `set` is not updated, it is reported again after the later ones.
    auto compare = [&](const char* when) {
        for (size_t i = 0; i < params.size(); ++i)
            CHECK_THAT(u->getParameter(params[i].id) == set[i],
                       "parameter " + std::to_string(params[i].id) + " changed by " + when);
    };
    // The values were set before this call, so a unit that loads its defaults in Initialize is
    // caught by the next comparison.
    if (!setup(*u, f)) return f;
    compare("Initialize");
    AudioUnitReset(u->unit(), kAudioUnitScope_Global, 0);
    compare("Reset");
    u->uninitialize();
    compare("Uninitialize");
    return f;
}

// ---------------------------------------------------------------- 6 random parameter values

Failures randomParameters(const Target& t) {
    Failures f;
    auto u = openUnit(t, f);
    if (!u || !setup(*u, f)) return f;
    std::vector<AUUnit::Parameter> params = u->parameters();
    Noise rng(t.seed);
    const UInt32 nIn = u->inputChannels(), nOut = u->outputChannels();
    // The same 256 frames are fed in every round. `in` and `out` are not resized after this, so
    // the channel pointers collected below stay valid through the loop.
    Planar in = makeInput(Signal::Noise, nIn, 256, t.seed);
    Planar out(nOut, std::vector<float>(256));
    std::vector<const float*> ip;
    std::vector<float*> op;
    for (auto& c : in) ip.push_back(c.data());
    for (auto& c : out) op.push_back(c.data());
    // 60 rounds of 256 frames. The test for an empty list also keeps the remainder by
    // params.size() from dividing by zero.
    for (int round = 0; round < 60 && !params.empty(); ++round) {
        // Some between blocks, some inside the next one.
        for (int k = 0; k < 3; ++k) {
            const auto& p = params[rng.nextInt() % params.size()];
            u->setParameter(p.id, randomValue(rng, p));
        }
        std::vector<AudioUnitParameterEvent> events;
        for (int k = 0; k < 2; ++k) {
            const auto& p = params[rng.nextInt() % params.size()];
            AudioUnitParameterEvent e{};
            e.scope = kAudioUnitScope_Global;
            e.parameter = p.id;
            e.eventType = kParameterEvent_Immediate;
            // The offset falls in 0..255, inside the block rendered next. The two events are not
            // sorted and may name the same parameter. Braces evaluate left to right, so the offset
            // is drawn before the value and a seed replays the same events.
            e.eventValues.immediate = {rng.nextInt() % 256, randomValue(rng, p)};
            events.push_back(e);
        }
        // The result is ignored on purpose: the unit may refuse such events, and what counts is
        // that the next render succeeds with finite output.
        AudioUnitScheduleParameters(u->unit(), events.data(), (UInt32)events.size());
        ComponentResult r = u->render(ip.data(), nIn, op.data(), nOut, 256);
        if (r != noErr) {
            f.push_back("render failed after random parameter values: " + std::to_string(r));
            break;
        }
        // One bad round ends the loop, because a NaN caught in the unit's memory would repeat the
        // same failure in later rounds.
        if (!allFinite(out, f, "random parameter values (round " + std::to_string(round) + ")")) break;
    }
    // Back in range, the unit recovers.
    for (auto& p : params) u->setParameter(p.id, p.info.defaultValue);
    Planar after;
    // One second at 44100 Hz, and only its last 4096 frames are judged. That gives the unit about
    // 0.9 seconds to flush what the wild values left in its filters and delay lines.
    if (renderAll(*u, makeInput(Signal::Noise, nIn, 44100, t.seed + 9), after, {512}, f)) {
        Planar tail(after.size());
        for (size_t c = 0; c < after.size(); ++c) tail[c].assign(after[c].end() - 4096, after[c].end());
        allFinite(tail, f, "a second after returning to the defaults");
    }
    return f;
}

// ---------------------------------------------------------------- 9 rates, blocks, inputs; subnormals

Failures processing(const Target& t) {
    Failures f;
    const double rates[] = {22050, 44100, 48000, 96000, 192000};
    for (double rate : rates) {
        for (Signal s : {Signal::Noise, Signal::Silence, Signal::DC, Signal::Impulse}) {
            // A fresh unit for each pair of rate and signal. The block sizes below then run on
            // that one unit, one after another, so state is carried over changes of block size.
            auto u = openUnit(t, f);
            if (!u || !setup(*u, f, rate, 4096)) return f;
            const UInt32 nIn = u->inputChannels();
            for (size_t block : {1, 13, 64, 137, 512, 4096}) {
                // At least three blocks per size, and at least 4096 frames except for single-frame
                // blocks, which are kept to 2048 calls. Blocks of 13 get max(39, 4096) = 4096
                // frames and blocks of 4096 get 12288.
                size_t frames = block == 1 ? 2048 : std::max<size_t>(block * 3, 4096);
                Planar out;
                if (!renderAll(*u, makeInput(s, nIn, frames, t.seed), out, {block}, f)) return f;
                if (!allFinite(
                        out, f,
                        num(rate) + " Hz, blocks of " + std::to_string(block) + ", signal " + std::to_string((int)s)))
                    return f;
            }
        }
    }
    // Ten seconds of silence after noise: no subnormal values left in the output.
    auto u = openUnit(t, f);
    if (!u || !setup(*u, f, 44100, 4096)) return f;
    const UInt32 nIn = u->inputChannels();
    Planar out;
    // Fills the unit's memory with signal, so that the silence that follows has something to
    // decay. Subnormal numbers appear as such a tail fades towards zero, and they can slow
    // arithmetic a lot.
    if (!renderAll(*u, makeInput(Signal::Noise, nIn, 44100, t.seed), out, {512}, f)) return f;
    // 441000 frames are ten seconds at 44100 Hz. renderAll clears `out` first, so afterwards it
    // holds the silent part alone.
    Planar silence = makeInput(Signal::Silence, nIn, 441000, 0);
    if (!renderAll(*u, silence, out, {4096}, f)) return f;
    for (size_t c = 0; c < out.size(); ++c) {
        // Looks at the last second only, frames 396900 to 440999. Subnormal values earlier in the
        // decay are not counted.
        std::span<const float> last(out[c].data() + out[c].size() - 44100, 44100);
        ValueCounts v = countValues(last);
        CHECK_THAT(v.subnormal == 0, "channel " + std::to_string(c) + ": " + std::to_string(v.subnormal) +
                                         " subnormal values after ten seconds of silence");
    }
    return f;
}

// ---------------------------------------------------------------- 10 block-split invariance, in place

Planar runSplit(const Target& t, const std::vector<size_t>& pattern, bool unitBuffers, Failures& f) {
    // Makes one run of the comparison in blockSplit: a fresh unit, parameter values drawn from the
    // same seed, the same input. Only `pattern` and `unitBuffers` differ between runs, so a
    // difference in the output comes from them. An empty result means the unit did not open or set
    // up, and the reason is already in `f`.
    auto u = openUnit(t, f);
    if (!u || !setup(*u, f, 44100, 4096)) return {};
    Noise rng(t.seed);
    for (auto& p : u->parameters()) u->setParameter(p.id, inRangeValue(rng, p));
    // Restarts rand() before any audio, so a unit that draws from it gets the same sequence in
    // each run.
    std::srand(t.seed);
    Planar out;
    // A unit may glide to its settings from where it starts by host block (part of some effects' design);
    // what must not depend on the host's blocks is the processing from then on. Every variant starts with
    // the same second in the same blocks.
    renderAll(*u, makeInput(Signal::Noise, u->inputChannels(), 44100, t.seed + 1), out, {4096}, f);
    // Replaces the output of the first second, so that start is not part of the result. Its own
    // seed differs, so the compared part does not repeat the opening noise.
    renderAll(*u, makeInput(Signal::Noise, u->inputChannels(), 16384, t.seed), out, pattern, f, unitBuffers);
    return out;
}

// Renders a reference in blocks of 4096 and compares each variant with it sample by sample.
// Results that depend on the host's block size, such as a modulation step taken once per render
// call, show up as a difference.
Failures blockSplit(const Target& t) {
    Failures f;
    Planar whole = runSplit(t, {4096}, false, f);
    if (whole.empty()) return f;
    struct Variant {
        const char* what;
        std::vector<size_t> pattern;
        bool unitBuffers;
    } variants[] = {{"one frame at a time", {1}, false},
                    {"blocks of 13 and 137", {13, 137}, false},
                    {"the unit's own output buffers", {4096}, true}};
    for (auto& v : variants) {
        Planar other = runSplit(t, v.pattern, v.unitBuffers, f);
        // A result of another size means the run failed on the way, and runSplit has noted why.
        if (other.size() != whole.size()) return f;
        double worst = 0;
        size_t at = 0;
        for (size_t c = 0; c < whole.size(); ++c)
            for (size_t i = 0; i < whole[c].size(); ++i) {
                double d = std::fabs((double)whole[c][i] - other[c][i]);
                if (!(d <= worst)) worst = d, at = i;
            }
        // A tolerance of 1e-5 is 100 dB below full scale: room for rounding that falls differently
        // in other block sizes, but not for an audible change. `at` is the frame of the largest
        // difference, counted after the opening second.
        CHECK_THAT(worst <= 1e-5, std::string(v.what) + " differs from one block of 4096 by " + num(worst) +
                                      " at frame " + std::to_string(at));
    }
    return f;
}

// ---------------------------------------------------------------- 11 render errors, channel configurations

Failures renderRules(const Target& t) {
    Failures f;
    auto u = openUnit(t, f);
    if (!u) return f;
    // setup is not used here, because the first render has to happen before Initialize.
    auto [in, out] = u->chooseChannels(2);
    u->setFormat(44100, in, out);
    u->setMaxFrames(512);
    // All channels, input and output, share this one buffer, so the renders below work in place.
    // Its 1024 floats also cover the 513 frames of the call that must be refused.
    std::vector<float> buf(1024);
    std::vector<const float*> ip(in, buf.data());
    std::vector<float*> op(out, buf.data());
    CHECK_THAT(u->render(ip.data(), in, op.data(), out, 64) == kAudioUnitErr_Uninitialized,
               "render before Initialize did not give -10867");
    if (u->initialize() != noErr) {
        f.push_back("Initialize failed");
        return f;
    }
    // The limit is inclusive: 512 frames must work and 513 must give an error, whichever one it
    // is.
    CHECK_THAT(u->render(ip.data(), in, op.data(), out, 512) == noErr, "render of the maximum frames failed");
    CHECK_THAT(u->render(ip.data(), in, op.data(), out, 513) != noErr,
               "render of more than the maximum frames succeeded");
    // Closes this unit before the tests of channel configurations, which open one unit per pair.
    u.reset();

    std::vector<std::pair<UInt32, UInt32>> good, bad;
    {
        auto probe = openUnit(t, f);
        if (!probe) return f;
        std::vector<AUChannelInfo> configs = probe->channelConfigs();
        // Tells whether the unit's own list allows i inputs and o outputs. No list means equal
        // counts only, and so does the pair -1/-1. In other entries a negative number stands for
        // any count and the rest must match: -1/2 allows 1 in 2 out and 5 in 2 out, while 1/2
        // allows just 1 in 2 out.
        auto declared = [&](UInt32 i, UInt32 o) {
            if (configs.empty()) return i == o;
            for (auto& c : configs) {
                if (c.inChannels == -1 && c.outChannels == -1) {
                    if (i == o) return true;
                } else if ((c.inChannels < 0 || (UInt32)c.inChannels == i) &&
                           (c.outChannels < 0 || (UInt32)c.outChannels == o))
                    return true;
            }
            return false;
        };
        // Sorts the 36 pairs from 1/1 to 6/6 into those that must work and those that must be
        // refused. Configurations without inputs or outputs are not tried.
        for (UInt32 i = 1; i <= 6; ++i)
            for (UInt32 o = 1; o <= 6; ++o) (declared(i, o) ? good : bad).push_back({i, o});
    }
    for (auto [i, o] : good) {
        auto c = openUnit(t, f);
        if (!c) return f;
        // A unit may reject a pair when the format is set or when it initialises. Both steps count
        // as one answer here and in the loop over the undeclared pairs.
        ComponentResult r = c->setFormat(44100, i, o);
        if (r == noErr) r = c->initialize();
        std::string cfg = std::to_string(i) + " in " + std::to_string(o) + " out";
        CHECK_THAT(r == noErr, "declared configuration " + cfg + " fails: " + std::to_string(r));
        if (r != noErr) continue;
        // Separate buffers for each channel this time, with a constant input. No maximum frame
        // count is set, so 256 frames must fit in what the unit has by default.
        std::vector<std::vector<float>> bi(i, std::vector<float>(256, 0.25f)), bo(o, std::vector<float>(256));
        std::vector<const float*> pi;
        std::vector<float*> po;
        for (auto& b : bi) pi.push_back(b.data());
        for (auto& b : bo) po.push_back(b.data());
        CHECK_THAT(c->render(pi.data(), i, po.data(), o, 256) == noErr,
                   "declared configuration " + cfg + " does not render");
    }
    for (auto [i, o] : bad) {
        auto c = openUnit(t, f);
        if (!c) return f;
        ComponentResult r = c->setFormat(44100, i, o);
        if (r == noErr) r = c->initialize();
        CHECK_THAT(r != noErr,
                   "undeclared configuration " + std::to_string(i) + " in " + std::to_string(o) + " out initialised");
    }
    return f;
}

// ---------------------------------------------------------------- 12 rate and block size changes

Failures formatChanges(const Target& t) {
    Failures f;
    auto u = openUnit(t, f);
    if (!u || !setup(*u, f, 44100, 512)) return f;
    const UInt32 nIn = u->inputChannels();
    Planar out;
    // Renders 8192 frames of the same noise in blocks of one size and tests the output. `when`
    // names the step just made, so a failure points to the change that caused it.
    auto run = [&](const std::string& when, size_t block) {
        if (renderAll(*u, makeInput(Signal::Noise, nIn, 8192, t.seed), out, {block}, f)) allFinite(out, f, when);
    };
    run("44100 Hz", 512);
    // With an Uninitialize between.
    u->uninitialize();
    // The results of these two calls are not tested themselves. A refused rate shows in the
    // reading of sampleRate() below, and a refused maximum should make the blocks of 2048 frames
    // fail.
    u->setFormat(96000, u->inputChannels(), u->outputChannels());
    u->setMaxFrames(2048);
    CHECK_THAT(u->initialize() == noErr, "Initialize at 96000 Hz failed");
    CHECK_THAT(u->sampleRate() == 96000, "sample rate reads " + num(u->sampleRate()) + " after setting 96000");
    run("96000 Hz after Uninitialize", 2048);
    // While initialised.
    for (double rate : {48000.0, 22050.0}) {
        // The rate goes to the input scope first and then to the output scope, with no
        // Uninitialize around it. Only the second result is judged, together with the rate read
        // back and a render at the new rate.
        Float64 r = rate;
        AudioUnitSetProperty(u->unit(), kAudioUnitProperty_SampleRate, kAudioUnitScope_Input, 0, &r, sizeof r);
        ComponentResult e =
            AudioUnitSetProperty(u->unit(), kAudioUnitProperty_SampleRate, kAudioUnitScope_Output, 0, &r, sizeof r);
        CHECK_THAT(e == noErr, "sample rate " + num(rate) + " while initialised refused: " + std::to_string(e));
        CHECK_THAT(u->sampleRate() == rate,
                   "sample rate reads " + num(u->sampleRate()) + " after setting " + num(rate));
        run(num(rate) + " Hz while initialised", 137);
    }
    // The unit was initialised for 2048 frames. Raising the limit now means its buffers must grow
    // before the blocks of 4096 arrive, which the last run proves by rendering them.
    CHECK_THAT(u->setMaxFrames(4096) == noErr, "a larger maximum frame count while initialised refused");
    CHECK_THAT(u->maxFrames() == 4096, "maximum frames read back wrong");
    run("blocks of 4096 after growing the maximum", 4096);
    return f;
}

// ---------------------------------------------------------------- 13 no allocation in render

Failures noAllocation(const Target& t) {
    Failures f;
    auto u = openUnit(t, f);
    if (!u || !setup(*u, f, 44100, 4096)) return f;
    Planar out;
    const UInt32 nIn = u->inputChannels();
    renderAll(*u, makeInput(Signal::Noise, nIn, 4096, t.seed), out, {512}, f);  // warm-up
    // Clears what an earlier run of this check in the same process may have counted. The warm-up
    // itself is not counted, as it leaves countAllocations false.
    gRenderAllocations = 0;
    // The block size changes from call to call, from a single frame up to the maximum. A unit that
    // resizes a work buffer to fit the current block is caught here, though it would pass with a
    // constant size.
    renderAll(*u, makeInput(Signal::Noise, nIn, 44100, t.seed), out, {1, 13, 137, 512, 4096}, f, false, true);
    CHECK_THAT(gRenderAllocations.load() == 0,
               std::to_string(gRenderAllocations.load()) + " allocations inside render calls");
    return f;
}

// ---------------------------------------------------------------- 14 MIDI

Failures midi(const Target& t) {
    Failures f;
    auto u = openUnit(t, f);
    if (!u) return f;
    if (!u->isMusicEffect()) return f;  // takes no MIDI
    if (!setup(*u, f, 44100, 512)) return f;
    Noise rng(t.seed);
    const UInt32 nIn = u->inputChannels(), nOut = u->outputChannels();
    // One block of noise is fed again for each of the 200 blocks; the variety comes from the MIDI
    // events.
    Planar in = makeInput(Signal::Noise, nIn, 512, t.seed);
    Planar out(nOut, std::vector<float>(512));
    std::vector<const float*> ip;
    std::vector<float*> op;
    for (auto& c : in) ip.push_back(c.data());
    for (auto& c : out) op.push_back(c.data());
    for (int block = 0; block < 200; ++block) {
        // Between 0 and 5 events per block, so blocks without MIDI occur too.
        int events = (int)(rng.nextInt() % 6);
        for (int e = 0; e < events; ++e) {
            static const UInt8 kinds[] = {0x90, 0x80, 0xB0, 0xE0, 0xC0, 0xD0, 0xA0, 0xF8};
            // For channel messages the low four bits select the channel: 0x90 | 5 is 0x95, a note
            // on channel 6. For 0xF8 the same step gives values from 0xF8 to 0xFF, for example
            // 0xF8 | 3 = 0xFB, all of them system real-time messages.
            UInt8 status = kinds[rng.nextInt() % 8] | (UInt8)(rng.nextInt() % 16);
            // A third of the draws give 511 outright. The others spread over 0..599, where 512 and
            // up lie past the end of the 512-frame block.
            UInt32 offset = rng.nextInt() % 3 == 0 ? 511 : rng.nextInt() % 600;  // the last frame, and beyond
            // Data bytes over the whole byte range: a real MIDI stream never sends them, hosts may.
            u->midi(status, (UInt8)rng.nextInt(), (UInt8)rng.nextInt(), offset);
        }
        if (u->render(ip.data(), nIn, op.data(), nOut, 512) != noErr) {
            f.push_back("render failed after MIDI events");
            break;
        }
        if (!allFinite(out, f, "MIDI block " + std::to_string(block))) break;
    }
    return f;
}

// ---------------------------------------------------------------- 15 state round trip

Failures stateRoundTrip(const Target& t) {
    Failures f;
    auto a = openUnit(t, f);
    if (!a || !setup(*a, f)) return f;
    Noise rng(t.seed);
    std::vector<AUUnit::Parameter> params = a->parameters();
    for (auto& p : params) a->setParameter(p.id, inRangeValue(rng, p));
    Planar out;
    // Some audio runs before the save, so the state is taken from a unit in use and not from one
    // that was just opened.
    renderAll(*a, makeInput(Signal::Noise, a->inputChannels(), 8192, t.seed), out, {512}, f);
    std::string xml, error;
    if (!a->saveState(xml, error)) {
        f.push_back("save: " + error);
        return f;
    }
    // The second unit opens while the first is still alive and starts from its own defaults, so a
    // value that the state fails to carry shows up as a difference.
    auto b = openUnit(t, f);
    if (!b || !setup(*b, f)) return f;
    if (!b->loadState(xml, error)) {
        f.push_back("restore into a new instance: " + error);
        return f;
    }
    // The reference is what the first unit reports now, not what was set, so its own rounding does
    // not count as a loss. NaN is unequal to itself, so two NaNs need the extra test to count as
    // the same.
    for (auto& p : params)
        CHECK_THAT(b->getParameter(p.id) == a->getParameter(p.id) ||
                       (std::isnan(b->getParameter(p.id)) && std::isnan(a->getParameter(p.id))),
                   "parameter " + std::to_string(p.id) + " restored as " + num(b->getParameter(p.id)) + ", saved " +
                       num(a->getParameter(p.id)));
    std::string again;
    // Comparing the whole saved text also covers content of the state that is not a parameter. It
    // requires that saving the same state twice writes the same bytes.
    if (b->saveState(again, error)) CHECK_THAT(again == xml, "saving the restored state gives different bytes");
    return f;
}

// ---------------------------------------------------------------- 16 bad states

Failures badStates(const Target& t) {
    Failures f;
    auto a = openUnit(t, f);
    if (!a || !setup(*a, f)) return f;
    // This reference belongs to the check and is released on the early return and at the end. The
    // damaged copies are made from it, and it must still load after them.
    CFPropertyListRef good = a->copyClassInfo();
    if (!good || CFGetTypeID(good) != CFDictionaryGetTypeID()) {
        f.push_back("class info is not a dictionary");
        if (good) CFRelease(good);
        return f;
    }
    // Each entry carries one reference of its own, given up in the loop that applies the states.
    std::vector<CFPropertyListRef> bad;
    bad.push_back(
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    // The retain balances the CFRelease that the loop below gives to each entry.
    bad.push_back(CFRetain(CFSTR("state")));
    {
        CFMutableArrayRef arr = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
        // The array keeps its own reference to the good state, so releasing the array later leaves
        // the one held here in place.
        CFArrayAppendValue(arr, good);
        bad.push_back(arr);
    }
    CFIndex n = CFDictionaryGetCount((CFDictionaryRef)good);
    // The keys and values fetched here are borrowed from `good` and stay valid because it is
    // neither changed nor released while the copies are made.
    std::vector<const void*> keys((size_t)n), values((size_t)n);
    CFDictionaryGetKeysAndValues((CFDictionaryRef)good, keys.data(), values.data());
    Noise rng(t.seed);
    for (CFIndex k = 0; k < n; ++k) {
        // Without the key; with the key holding the wrong kind of value; data keys cut short and grown.
        CFMutableDictionaryRef d = CFDictionaryCreateMutableCopy(nullptr, 0, (CFDictionaryRef)good);
        CFDictionaryRemoveValue(d, keys[k]);
        bad.push_back(d);
        d = CFDictionaryCreateMutableCopy(nullptr, 0, (CFDictionaryRef)good);
        // The replacement is of a different type in every case: a string turns into a boolean, and
        // whatever is not a string turns into the string "x".
        CFDictionarySetValue(d, keys[k],
                             CFGetTypeID(values[k]) == CFStringGetTypeID() ? (CFTypeRef)kCFBooleanTrue : CFSTR("x"));
        bad.push_back(d);
        if (CFGetTypeID(values[k]) == CFDataGetTypeID()) {
            CFDataRef data = (CFDataRef)values[k];
            CFIndex len = CFDataGetLength(data);
            // Data of 10 bytes gives lengths 0, 1, 5, 9, 11 and 4106, which covers empty, nearly
            // empty, halved, one short, one over and far too long.
            for (CFIndex cut : {(CFIndex)0, (CFIndex)1, len / 2, len - 1, len + 1, len + 4096}) {
                // Short data makes some of these lengths useless: with a length of 0, len - 1 is
                // negative, and with a length of 1 the fixed 1 is the original size, which would
                // damage nothing.
                if (cut < 0 || cut == len) continue;
                std::vector<UInt8> bytes((size_t)cut);
                // Keeps the original bytes up to the original length and fills the rest with
                // noise, so a longer copy starts like a valid one.
                for (CFIndex i = 0; i < cut; ++i)
                    bytes[(size_t)i] = i < len ? CFDataGetBytePtr(data)[i] : (UInt8)rng.nextInt();
                CFDataRef other = CFDataCreate(nullptr, bytes.data(), cut);
                d = CFDictionaryCreateMutableCopy(nullptr, 0, (CFDictionaryRef)good);
                CFDictionarySetValue(d, keys[k], other);
                CFRelease(other);
                bad.push_back(d);
            }
        }
    }
    {
        CFMutableDictionaryRef d = CFDictionaryCreateMutableCopy(nullptr, 0, (CFDictionaryRef)good);
        SInt32 other = 0x6f746872;  // another unit's subtype
        CFNumberRef num32 = CFNumberCreate(nullptr, kCFNumberSInt32Type, &other);
        // Everything else stays as in the good state, so the subtype alone must decide how the
        // unit treats it.
        CFDictionarySetValue(d, CFSTR("subtype"), num32);
        CFRelease(num32);
        bad.push_back(d);
    }
    std::vector<AUUnit::Parameter> params = a->parameters();
    for (CFPropertyListRef p : bad) {
        // The states go into the same unit one after another with no good state between them, so
        // partial damage from one can meet the next.
        a->setClassInfo(p);  // refused or ignored; either way the unit must go on working
        CFRelease(p);
    }
    Planar out;
    if (renderAll(*a, makeInput(Signal::Noise, a->inputChannels(), 8192, t.seed), out, {512}, f))
        allFinite(out, f, "after damaged states");
    for (auto& p : params)
        CHECK_THAT(std::isfinite(a->getParameter(p.id)),
                   "parameter " + std::to_string(p.id) + " is not finite after damaged states");
    // Loading the good state comes last. It shows that the unit can still accept a valid one,
    // which finite output alone would not tell.
    CHECK_THAT(a->setClassInfo(good) == noErr, "the good state no longer loads after damaged ones");
    CFRelease(good);
    return f;
}

// ---------------------------------------------------------------- 17 presets

Failures presets(const Target& t) {
    Failures f;
    auto u = openUnit(t, f);
    if (!u || !setup(*u, f)) return f;
    std::vector<AUPreset> list = u->presets();
    std::vector<AUUnit::Parameter> params = u->parameters();
    // Reads the current parameter values in the order of `params`, so two snapshots can be
    // compared index by index.
    auto values = [&] {
        std::vector<float> v;
        for (auto& p : params) v.push_back(u->getParameter(p.id));
        return v;
    };
    // Gets one snapshot per preset, also when choosing it failed, so first[i] always belongs to
    // list[i].
    std::vector<std::vector<float>> first;
    for (const AUPreset& p : list) {
        ComponentResult r = u->setPreset(p.presetNumber);
        CHECK_THAT(r == noErr, "preset " + std::to_string(p.presetNumber) + " fails: " + std::to_string(r));
        CHECK_THAT(
            p.presetName && CFGetTypeID(p.presetName) == CFStringGetTypeID() && CFStringGetLength(p.presetName) > 0,
            "preset " + std::to_string(p.presetNumber) + " has no name");
        AUPreset now = u->presentPreset();
        CHECK_THAT(now.presetNumber == p.presetNumber, "present preset reads " + std::to_string(now.presetNumber) +
                                                           " after choosing " + std::to_string(p.presetNumber));
        // The name that presentPreset returns is released by the caller; the same holds for
        // `before` and `after` further down.
        if (now.presetName) CFRelease(now.presetName);
        first.push_back(values());
    }
    // Back and forth: each preset gives the same values again.
    for (size_t i = list.size(); i-- > 0;) {
        // Going backwards enters presets from the other side: with three of them, preset 1 was
        // first reached from 0 and is now reached from 2. A preset that leaves a parameter alone
        // would inherit the neighbour's value and differ from its first snapshot.
        u->setPreset(list[i].presetNumber);
        std::vector<float> v = values();
        for (size_t k = 0; k < v.size(); ++k)
            CHECK_THAT(v[k] == first[i][k] || (std::isnan(v[k]) && std::isnan(first[i][k])),
                       "preset " + std::to_string(list[i].presetNumber) + " gives parameter " +
                           std::to_string(params[k].id) + " = " + num(v[k]) + " the second time, " + num(first[i][k]) +
                           " the first");
    }
    // A number beyond the list is refused and changes nothing.
    AUPreset before = u->presentPreset();
    std::vector<float> kept = values();
    SInt32 beyond = 1000;
    // Stays at 1000 unless the list reaches that far; a highest number of 1500 moves it to 1501.
    for (const AUPreset& p : list) beyond = std::max(beyond, p.presetNumber + 1);
    CHECK_THAT(u->setPreset(beyond) != noErr, "preset " + std::to_string(beyond) + " (not in the list) accepted");
    AUPreset after = u->presentPreset();
    CHECK_THAT(after.presetNumber == before.presetNumber, "a refused preset changed the present preset");
    // Without any presets the parameter comparison is waived, while the refusal and the unchanged
    // present preset are still required.
    CHECK_THAT(values() == kept || list.empty(), "a refused preset changed parameters");
    if (before.presetName) CFRelease(before.presetName);
    if (after.presetName) CFRelease(after.presetName);
    Planar out;
    if (!list.empty() && renderAll(*u, makeInput(Signal::Noise, u->inputChannels(), 4096, t.seed), out, {512}, f))
        allFinite(out, f, "after presets");
    return f;
}

// ---------------------------------------------------------------- several instances at once

Failures instances(const Target& t) {
    Failures f;
    // Units that draw from rand() get a private stream each, so only real sharing shows.
    static char stateAlone[256], stateA[256], stateB[256];
    Planar alone;
    {
        auto u = openUnit(t, f);
        if (!u || !setup(*u, f)) return f;
        // initstate seeds the generator and makes the buffer its current state. The buffers are
        // static because the generator goes on using the last one installed after this function
        // has returned.
        initstate(t.seed, stateAlone, sizeof stateAlone);
        renderAll(*u, makeInput(Signal::Noise, u->inputChannels(), 8192, t.seed), alone, {256}, f);
    }
    auto a = openUnit(t, f), b = openUnit(t, f);
    if (!a || !b || !setup(*a, f) || !setup(*b, f)) return f;
    // The first unit gets the same seed as in the run alone and so draws the same numbers. The
    // second gets another seed, and its own stream.
    initstate(t.seed, stateA, sizeof stateA);
    initstate(t.seed + 1, stateB, sizeof stateB);
    // The first unit repeats the input of the run alone, while the second hears a constant, so
    // anything that leaks between them changes the result visibly.
    Planar inA = makeInput(Signal::Noise, a->inputChannels(), 8192, t.seed);
    Planar inB = makeInput(Signal::DC, b->inputChannels(), 8192, t.seed);
    Planar outA(a->outputChannels(), std::vector<float>(8192)), outB(b->outputChannels(), std::vector<float>(8192));
    // Blocks of 256 frames as in the run alone, so an effect of the block size cannot pass for
    // sharing. The two units take turns block by block, which gives shared static data a chance to
    // be overwritten between two blocks of the first.
    for (size_t off = 0; off < 8192; off += 256) {
        std::vector<const float*> ia, ib;
        std::vector<float*> oa, ob;
        for (auto& c : inA) ia.push_back(c.data() + off);
        for (auto& c : inB) ib.push_back(c.data() + off);
        for (auto& c : outA) oa.push_back(c.data() + off);
        for (auto& c : outB) ob.push_back(c.data() + off);
        // The random stream is switched before each render, so one unit's draws do not advance the
        // other's.
        setstate(stateA);
        a->render(ia.data(), (UInt32)ia.size(), oa.data(), (UInt32)oa.size(), 256);
        setstate(stateB);
        b->render(ib.data(), (UInt32)ib.size(), ob.data(), (UInt32)ob.size(), 256);
    }
    double worst = 0;
    for (size_t c = 0; c < alone.size() && c < outA.size(); ++c)
        for (size_t i = 0; i < alone[c].size(); ++i)
            worst = std::max(worst, std::fabs((double)alone[c][i] - outA[c][i]));
    CHECK_THAT(worst <= 1e-6, "a second instance changes the first one's output (by " + num(worst) + ")");
    return f;
}

// ---------------------------------------------------------------- 18 views

// A view component of the unit's bundle, opened through its entry.
struct OpenView {
    // Fills in by hand the instance record that the view's entry point works on and sends it the
    // open call. Construction does not throw on a refusal: callers must look at `result` before
    // using the record.
    explicit OpenView(const host::AUEntry& e) {
        record.abiVersion = kTamblorAUABIVersion;
        record.entry = e.entry;
        record.desc = e.desc;
        ComponentOpenParams p{&record};
        result = CallComponentDispatch(&record, kComponentOpenSelect, &p, sizeof p);
    }
    ~OpenView() {
        // Close is sent only after a successful open; a component that refused to open has nothing
        // to close.
        if (result == noErr) CallComponentDispatch(&record, kComponentCloseSelect, nullptr, 0);
    }
    ComponentInstanceRecord record{};
    ComponentResult result;
};

// The bundle's entries of the views the unit names.
std::vector<const host::AUEntry*> viewEntries(const Target& t, Failures& f) {
    // Asks a short-lived unit which views it names and looks them up in the bundle. Descriptions
    // without an entry there are left out, so the list can be empty and the view checks then have
    // nothing to do.
    std::vector<const host::AUEntry*> entries;
    auto probe = openUnit(t, f);
    if (!probe) return entries;
    for (const ComponentDescription& d : probe->views())
        if (const host::AUEntry* e = t.bundle->findEntry(d)) entries.push_back(e);
    return entries;
}

// A unit set up as a stereo host runs it, with the view built over it in a 640 x 640 window.
struct ViewOnUnit {
    // `built` becomes true only if the unit is set up, the view component opened and the view was
    // created. Callers must test it before they use `unit`, which may be null otherwise.
    ViewOnUnit(const Target& t, const host::AUEntry& e, Failures& f) : view(e) {
        unit = openUnit(t, f);
        if (!unit || !setup(*unit, f) || view.result != noErr) return;
        Float32Point where{0, 0}, size{640, 640};
        built = AudioUnitCarbonViewCreate(&view.record, unit->unit(), win.record(), &where, &size, nullptr) == noErr;
    }
    // The order of these members matters. They are destroyed from last to first, so the view
    // closes while the window and the unit it is attached to still exist.
    std::unique_ptr<AUUnit> unit;
    window::HostWindow win{640, 640, 0xff000000u};
    OpenView view;
    bool built = false;
};

Failures views(const Target& t) {
    Failures f;
    const std::vector<const host::AUEntry*> entries = viewEntries(t, f);
    for (const host::AUEntry* e : entries) {
        const std::string name = e->name + ": ";
        // Twice, on a unit that is running, with every parameter moved while open.
        for (int round = 0; round < 2; ++round) {
            // The unit, the window and the view are declared in this order so that the view goes
            // first at the end of the round, before the two things it refers to.
            auto u = openUnit(t, f);
            if (!u || !setup(*u, f)) return f;
            window::HostWindow win(640, 640, 0xff000000u);
            OpenView v(*e);
            if (v.result != noErr) {
                f.push_back(name + "open failed: " + std::to_string(v.result));
                return f;
            }
            Float32Point where{0, 0}, size{640, 640};
            ComponentResult r = AudioUnitCarbonViewCreate(&v.record, u->unit(), win.record(), &where, &size, nullptr);
            if (r != noErr) {
                // A build that fails is noted and the next round still runs, while a component
                // that does not even open ends the check.
                f.push_back(name + "building the view failed the " + (round ? "second" : "first") +
                            " time: " + std::to_string(r));
                continue;
            }
            Planar out;
            const Planar audio = makeInput(Signal::Noise, u->inputChannels(), 256, t.seed);
            if (round == 0)  // the second opening only has to work
                for (const auto& p : u->parameters()) {
                    // The default comes last, so the parameter is back there when the values are
                    // compared after the loop.
                    for (float value : {p.info.minValue, p.info.maxValue, p.info.defaultValue}) {
                        u->setParameter(p.id, value);
                        renderAll(*u, audio, out, {256}, f);
                    }
                    t.bundle->runLoop(0.0);
                }
            // Time for timers of the view to fire, then one drawing pass. Only after both are the
            // parameters read, because a view might write to them from either.
            t.bundle->runLoop(0.06);
            win.drawClient();
            for (const auto& p : u->parameters())
                CHECK_THAT(
                    u->getParameter(p.id) == p.info.defaultValue,
                    name + "parameter " + std::to_string(p.id) + " moved by the view to " + num(u->getParameter(p.id)));
        }
        // Before Initialize: the view may refuse (a unit with no channels yet); either way,
        // once closed, it leaves nothing behind in the window.
        {
            // setup is left out here, so the view meets a unit that was never initialised.
            auto u = openUnit(t, f);
            if (!u) return f;
            window::HostWindow win(640, 640, 0xff000000u);
            {
                // This inner block ends before the window is examined, so the view is closed while
                // the window is still there to be looked at.
                OpenView v(*e);
                Float32Point where{0, 0}, size{640, 640};
                if (v.result == noErr) {
                    ComponentResult r =
                        AudioUnitCarbonViewCreate(&v.record, u->unit(), win.record(), &where, &size, nullptr);
                    CHECK_THAT(r == noErr || r == kAudioUnitErr_FailedInitialization,
                               name + "before Initialize: " + std::to_string(r));
                    t.bundle->runLoop(0.06);
                }
            }
            CHECK_THAT(win.record()->client == nullptr, name + "a closed view is still attached to the window");
        }
    }
    return f;
}

// Drags over the whole view: every parameter the view changes during a drag must get a begin
// and, after its last change, an end gesture.
struct Heard {
    // In order of arrival, which is what gestureOrder works on.
    std::vector<AudioUnitEvent> events;
};
// Listener callback: `ref` is the Heard object given when the listener was created. The event is
// copied, so it can be read after the callback has returned.
void hear(void* ref, void*, const AudioUnitEvent* e, UInt64, Float32) {
    static_cast<Heard*>(ref)->events.push_back(*e);
}

// Per parameter: where its first begin, last end, first and last value change fall in `events`.
struct GestureOrder {
    // Positions in the event list, with -1 for "did not occur".
    int firstBegin = -1, lastEnd = -1, firstValue = -1, lastValue = -1;
};
// Reduces the events of one parameter to four positions. For begin, value, value, end it gives
// firstBegin 0, firstValue 1, lastValue 2 and lastEnd 3, which viewGestures accepts. For value,
// begin, end it gives firstValue 0 and firstBegin 1, which it rejects.
GestureOrder gestureOrder(const std::vector<AudioUnitEvent>& events, AudioUnitParameterID id) {
    GestureOrder o;
    for (int i = 0; i < (int)events.size(); ++i) {
        const AudioUnitEvent& ev = events[(size_t)i];
        if (ev.mArgument.mParameter.mParameterID != id) continue;
        if (ev.mEventType == kAudioUnitEvent_BeginParameterChangeGesture && o.firstBegin < 0) o.firstBegin = i;
        if (ev.mEventType == kAudioUnitEvent_EndParameterChangeGesture) o.lastEnd = i;
        if (ev.mEventType == kAudioUnitEvent_ParameterValueChange) {
            if (o.firstValue < 0) o.firstValue = i;
            o.lastValue = i;
        }
    }
    return o;
}

Failures viewGestures(const Target& t) {
    Failures f;
    for (const host::AUEntry* e : viewEntries(t, f)) {
        ViewOnUnit v(t, *e, f);
        if (!v.built) continue;  // the Views check reports it
        AUUnit& u = *v.unit;
        Heard heard;
        AUEventListenerRef l = nullptr;
        // No value-change granularity: a held value change would arrive after the end of its own gesture.
        AUEventListenerCreate(hear, &heard, CFRunLoopGetCurrent(), kCFRunLoopDefaultMode, 0.001f, 0.0f, &l);
        // The listener is registered for three event types on each parameter; a gesture on a
        // parameter not added here would go unheard.
        std::vector<AUUnit::Parameter> params = u.parameters();
        for (const auto& p : params)
            for (AudioUnitEventType type :
                 {kAudioUnitEvent_ParameterValueChange, kAudioUnitEvent_BeginParameterChangeGesture,
                  kAudioUnitEvent_EndParameterChangeGesture}) {
                AudioUnitEvent ev{};
                ev.mEventType = type;
                ev.mArgument.mParameter = {u.unit(), p.id, kAudioUnitScope_Global, 0};
                AUEventListenerAddEventType(l, nullptr, &ev);
            }
        t.bundle->runLoop(0.06);
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.01, false);
        // Drops whatever building the view or its first timers caused, so the first drag is judged
        // on its own events.
        heard.events.clear();
        // `edits` counts changed parameters per drag, not single value events. It is there to
        // prove at the end that the drags reached some control at all.
        int edits = 0, drags = 0;
        // Over the view itself, in rows close enough to meet a thin slider; each drag goes up and to the right,
        // so it moves a vertical control and a horizontal one alike.
        Float32Point extent{640, 640};
        if (TamblorAUCarbonViewGetSize(&v.view.record, &extent) != noErr || !(extent.x > 0 && extent.y > 0))
            extent = Float32Point{640, 640};
        // A drag ends 12 above its start, so starts may lie up to 12 below the view, within the
        // window's 640. A view of 200 x 100 gets y from 12 to 108 in steps of 16 and x from 12 to
        // 172 in steps of 32, which makes 7 rows of 6 drags.
        const int right = std::min(640, int(extent.x)), bottom = std::min(640, int(extent.y) + 12);
        // Eight failures end the search, since one faulty control is usually met by many drags.
        // The count in `f` runs on over the views, so the limit holds for them together.
        for (int y = 12; y < bottom && f.size() < 8; y += 16)
            for (int x = 12; x < right && f.size() < 8; x += 32) {
                window::MouseScript script;
                // From (12, 12) this reads as press 12 12, move 24 0, release 24 0.
                std::string text = "press " + std::to_string(x) + " " + std::to_string(y) + "\nmove " +
                                   std::to_string(x + 12) + " " + std::to_string(y - 12) + "\nrelease " +
                                   std::to_string(x + 12) + " " + std::to_string(y - 12) + "\n";
                window::parseMouseScript(text, script);
                v.win.play(script, window::HostWindow::Handlers{nullptr, [] {}});
                ++drags;
                // Gives the listener a turn to deliver the events of this drag before they are
                // examined.
                CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.002, false);
                // A change needs a begin before it and an end after it.
                for (const auto& p : params) {
                    const GestureOrder o = gestureOrder(heard.events, p.id);
                    if (o.firstValue < 0) continue;
                    ++edits;
                    CHECK_THAT(o.firstBegin >= 0 && o.firstBegin < o.firstValue && o.lastEnd > o.lastValue,
                               e->name + ": a drag up and right from (" + std::to_string(x) + ", " + std::to_string(y) +
                                   ") changes parameter " + std::to_string(p.id) + " \"" + p.name + "\" " +
                                   (o.firstBegin < 0              ? "with no begin gesture"
                                    : o.firstBegin > o.firstValue ? "before its begin gesture"
                                                                  : "after its end gesture"));
                }
                // Each drag is judged alone: a begin or end left over from an earlier one must not
                // excuse a missing one now.
                heard.events.clear();
            }
        // Disposed before `heard` and the view go out of scope, since the callback writes into
        // `heard`.
        AUListenerDispose(l);
        // A view whose controls write nothing passes every other check: it must not pass this one.
        CHECK_THAT(edits > 0 || !f.empty() || params.empty(),
                   e->name + ": none of " + std::to_string(drags) +
                       " drags over the view changed a parameter (do its controls write to the unit?)");
    }
    return f;
}

// A value the host sets with the view open stays exactly as set: the view shows it and writes
// nothing back. Each value lies between two steps of any control, so a view that writes back
// what its control shows rounds it and is caught.
Failures viewEcho(const Target& t) {
    Failures f;
    for (const host::AUEntry* e : viewEntries(t, f)) {
        ViewOnUnit v(t, *e, f);
        if (!v.built) continue;  // the Views check reports it
        AUUnit& u = *v.unit;
        // Lets the view settle, so work left from building it is done before the first value is
        // set.
        t.bundle->runLoop(0.06);
        for (const auto& p : u.parameters()) {
            if (!(p.info.flags & kAudioUnitParameterFlag_IsWritable)) continue;
            const double span = (double)p.info.maxValue - p.info.minValue;
            // Also skips a range that holds a NaN, as the comparison is then false.
            if (!(span > 0)) continue;
            for (double fraction : {0.3765432198}) {
                // A range of 0 to 100 gives about 37.654322, which no control with whole or tenth
                // steps can show exactly.
                const float value = float(p.info.minValue + span * fraction);
                u.setParameter(p.id, value);
                // Read back at once, before the event loop runs. Rounding done by the unit itself
                // is thus part of the reference and is not blamed on the view.
                const float held = u.getParameter(p.id);  // what the unit itself keeps of it
                t.bundle->runLoop(0.07);
                v.win.drawClient();
                // Drawing may have queued work, so the loop runs once more before the final
                // reading.
                t.bundle->runLoop(0.0);
                const float now = u.getParameter(p.id);
                // Compares the bits, so even a change in the last digit or from 0 to -0 is
                // noticed.
                CHECK_THAT(std::memcmp(&now, &held, sizeof now) == 0,
                           e->name + ": the host set parameter " + std::to_string(p.id) + " \"" + p.name + "\" to " +
                               exact(held) + "; with the view open it became " + exact(now));
            }
            // Back to the default, with time for the view to follow, so that each parameter is
            // tried with the ones before it at their defaults.
            u.setParameter(p.id, p.info.defaultValue);
            t.bundle->runLoop(0.06);
        }
    }
    return f;
}

}  // namespace

// The table is built on the first call and lives until the program ends, so references and
// pointers into it stay valid. A new check has to be added here to be found by name.
const std::vector<Check>& checks() {
    static const std::vector<Check> all = {
        // clang-format off
        {"Lifecycle", lifecycle},           {"Identity", identity},         {"ParameterRanges", parameterRanges},
        {"Scopes", scopes},                 {"RandomParameters", randomParameters},
        {"Processing", processing},         {"BlockSplit", blockSplit},     {"RenderRules", renderRules},
        {"FormatChanges", formatChanges},   {"NoAllocation", noAllocation}, {"Midi", midi},
        {"StateRoundTrip", stateRoundTrip}, {"BadStates", badStates},       {"Presets", presets},
        {"Instances", instances},           {"Views", views},               {"ViewGestures", viewGestures},
        {"ViewEcho", viewEcho},
        // clang-format on
    };
    return all;
}

// The name must match exactly, including case. Returns a pointer into the static table, which the
// caller must not free, or null for an unknown name.
const Check* findCheck(const std::string& name) {
    for (const Check& c : checks())
        if (name == c.name) return &c;
    return nullptr;
}

}  // namespace tamblor::test::au
