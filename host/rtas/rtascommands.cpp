/*
 * Carries out the info and process commands for one RTAS bundle. rtasProcess checks its arguments,
 * opens the audio source and then an effect instance that suits its rate and channels, applies the
 * settings, and turns automation into changes sorted by frame. Its render callback cuts the blocks
 * of the process loop at those changes, and also where rtasPostMidi finds that the plug-in takes
 * no more MIDI. Control values given as text go through rtasValueFromText, which needs a live
 * instance because the plug-in itself converts display numbers to control values. Audio and saved
 * state are committed at the end, audio first.
 */
#include "rtascommands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "audiofile.h"
#include "options.h"
#include "outputfile.h"
#include "processloop.h"
#include "rtasplugin.h"

namespace tamblor::host {

namespace {

const char* kindName(int32_t kind) {
    switch (kind) {
    case kRTASControlOnOff: return "on/off";
    case kRTASControlLinear: return "linear";
    case kRTASControlLinearGain: return "gain";
    case kRTASControlDiscrete: return "discrete";
    case kRTASControlLogTime: return "log time";
    default: return "?";
    }
}

std::string lower(std::string s) {
    // std::tolower is undefined for negative values other than EOF, so a char above 127 has to
    // pass through unsigned char first.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool readState(const std::string& path, std::vector<uint8_t>& out, std::string& error) {
    std::string bytes;
    if (!readWholeFile(path, bytes, error)) return false;
    out.assign(bytes.begin(), bytes.end());
    return true;
}

}  // namespace

std::unique_ptr<RtasProcess> rtasOpenProcess(const std::string& bundle, long long requested, size_t channels,
                                             double sampleRate, std::string& error) {
    auto m = RtasModule::load(bundle, error);
    if (!m) return nullptr;
    const size_t types = m->types().size();
    // The comparison is made at full width, before the narrowing to int32_t below, so a huge
    // number such as 4294967296 is refused here instead of wrapping to type 0.
    if (requested >= 0 && size_t(requested) >= types) {
        error = "no effect type " + std::to_string(requested) + " (the plug-in has " + std::to_string(types) + ")";
        return nullptr;
    }
    // Index 0 stays in force when no input width matches. With types of 1 and 2 inputs, a stereo
    // source picks index 1 and a 6-channel source falls back to index 0.
    int32_t typeIndex = 0;
    if (requested >= 0)
        typeIndex = int32_t(requested);
    else
        for (size_t t = 0; t < m->types().size(); ++t)
            if (size_t(m->types()[t].inputChannels) == channels) {
                typeIndex = int32_t(t);
                break;
            }
    if (typeIndex >= int32_t(m->types().size())) {
        error = "no effect type " + std::to_string(typeIndex);
        return nullptr;
    }
    // The library takes a whole-number rate, so the source's rate is rounded to the nearest
    // integer: 44099.6 becomes 44100.
    return RtasProcess::create(m, typeIndex, int32_t(std::lround(sampleRate)), error);
}

bool rtasProbe(const std::string& bundlePath) {
    // A bundle that serves VST too is claimed as well: the command asks VST first, so such a bundle opens as
    // VST for what VST serves and as RTAS for the rest (its editor lives in its RTAS window).
    return RtasModule::exportsEntries(bundlePath);
}

long long rtasPostMidi(std::vector<TimedMidi>& pending, long long start, long long frames,
                       const std::function<int32_t(const RTASMIDIEvent&)>& post, std::string& error) {
    size_t posted = 0;
    for (; posted < pending.size(); ++posted) {
        const TimedMidi& t = pending[posted];
        // Events kept back from an earlier, shortened render lie before `start`; the clamp puts
        // them at offset 0.
        const long long offset = std::max(t.frame - start, 0LL);
        // An event at exactly start + frames belongs to the next render. Because events are in
        // frame order, the rest can wait too.
        if (offset >= frames) break;
        const int32_t err = post(RTASMIDIEvent{int32_t(offset), t.bytes[0], t.bytes[1], t.bytes[2], 0});
        // A full buffer only shortens the render if something was posted before it. Refusal of the
        // very first event counts as an error, since cutting the render would not make room for
        // it.
        if (err == kRTASErrBufferTooSmall && posted > 0) {
            const long long taken = std::max(pending[posted - 1].frame - start, 0LL);
            // With start 1000, an event taken at 1100 and one refused at 1200 give a render of 200
            // frames. If both lie at 1100, it is 101 frames, as the render must include the frame
            // of the event already taken. The result is at least 1 either way, so the caller's
            // loop moves on.
            frames = taken == offset ? offset + 1 : offset;
            break;
        }
        if (err) {
            error = "the plug-in refused MIDI: " + rtasError(err);
            return -1;
        }
    }
    // Only delivered events leave the list. The error return above comes before this line and
    // leaves `pending` as it was.
    pending.erase(pending.begin(), pending.begin() + long(posted));
    return frames;
}

bool rtasValueFromText(RtasProcess& p, int32_t index, const std::string& text, int32_t& value, std::string& error) {
    RTASControlInfo info{};
    for (const auto& c : p.controls())
        if (c.index == index) info = c.info;
    // controls() fills in the size of each record it returns, so a size still at zero means that
    // the loop found no such index.
    if (!info.size) {
        error = "no control " + std::to_string(index);
        return false;
    }
    std::string t = lower(trim(text));
    double number = 0;
    // The words count only for an on/off control and stand for the display numbers 1 and 0; text
    // such as " ON " matches too, after trimming and lowercasing. For other kinds they reach
    // parseNumber like any other text.
    if (info.kind == kRTASControlOnOff && (t == "on" || t == "yes" || t == "true"))
        number = 1;
    else if (info.kind == kRTASControlOnOff && (t == "off" || t == "no" || t == "false"))
        number = 0;
    else if (!parseNumber(t, number)) {
        error = "bad value '" + text + "': expected a number" +
                std::string(info.kind == kRTASControlOnOff ? " or on/off" : "");
        return false;
    }
    // The limits are ordered first because a control may run downwards, with its min above its
    // max. The message still shows them in the control's own order.
    if (!inPrintedRange(number, std::min(info.min, info.max), std::max(info.min, info.max))) {
        error = "value " + trim(text) + " is out of range " + rangeText(info.min) + ".." + rangeText(info.max);
        return false;
    }
    // The number is in display units; the plug-in maps it to the 32-bit value that setControl
    // expects.
    int32_t err = p.valueFromNumber(index, number, &value);
    if (err) error = "the plug-in refused value '" + text + "': " + rtasError(err);
    return err == kRTASNoErr;
}

bool parseRtasAutomationArg(const std::string& text, RtasAutomationPoint& out, std::string& error) {
    size_t colon = text.find(':');
    std::string name, value;
    // The first colon ends the time, so a control name may itself contain colons. "1.5:Gain=-6"
    // gives 1.5 seconds, control "Gain" and value "-6". The test for a missing colon must come
    // first, as the substr calls depend on it. A failure may already have changed out.seconds.
    if (colon == std::string::npos || !parseNumber(trim(text.substr(0, colon)), out.seconds) || out.seconds < 0 ||
        !splitAssignment(text.substr(colon + 1), name, value)) {
        error = "bad --at '" + text + "': expected SECONDS:CONTROL=VALUE";
        return false;
    }
    out.control = name;
    out.value = value;
    return true;
}

bool parseRtasAutomationText(const std::string& text, std::vector<RtasAutomationPoint>& out, std::string& error) {
    std::istringstream in(text);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        // Without a '#', find returns npos and substr keeps the whole line. Blank and comment-only
        // lines are skipped but still counted, so error messages give the line's true number.
        line = trim(line.substr(0, line.find('#')));
        if (line.empty()) continue;
        // The first blank ends the time and the last one starts the value; what lies between is
        // the control. "2 Filter Cutoff 800" gives control "Filter Cutoff" and value "800". A line
        // with a single blank has first == last and is refused for want of a third field.
        size_t first = line.find_first_of(" \t"), last = line.find_last_of(" \t");
        RtasAutomationPoint p;
        if (first == std::string::npos || first == last || !parseNumber(line.substr(0, first), p.seconds) ||
            p.seconds < 0) {
            error = "automation line " + std::to_string(n) + ": expected 'SECONDS CONTROL VALUE'";
            return false;
        }
        p.control = trim(line.substr(first, last - first));
        p.value = trim(line.substr(last));
        out.push_back(p);
    }
    return true;
}

int rtasInfo(const CommandLine& cl) {
    long long type = 0;
    for (size_t i = 0; i < cl.args.size(); ++i) {
        // A --type without a valid number fails this test as a whole and ends in the message
        // below. If the option is repeated, the last one wins.
        if (cl.args[i] == "--type" && i + 1 < cl.args.size() && parseInteger(cl.args[i + 1], type) && type >= 0) {
            ++i;
            continue;
        }
        return fail(cl, "unknown argument '" + cl.args[i] + "' (info takes --type N)");
    }
    std::string error;
    auto m = RtasModule::load(cl.bundle, error);
    if (!m) return fail(cl, error);
    if (type >= (long long)m->types().size()) return fail(cl, "no effect type " + std::to_string(type));
    // No audio is involved here, so the instance is made at a fixed 44100 Hz, and the latency
    // printed further down is the one reported at that rate.
    auto p = RtasProcess::create(m, int32_t(type), 44100, error);
    if (!p) return fail(cl, error);

    const RTASGroupInfo& g = m->group();
    std::string names = g.names;
    std::printf("bundle:       %s\n", cl.bundle.c_str());
    std::printf("format:       RTAS\n");
    std::printf("plug-in:      %s\n", printable(names).c_str());
    std::printf("maker:        %s ('%s')\n", trim(g.makerName).c_str(), fourCCText(g.manufacturer).c_str());
    std::printf("version:      %d\n", int(g.version));
    std::printf("midi input:   %s\n", g.wantsMIDI ? "yes" : "no");
    std::printf("types:        %zu\n", m->types().size());
    for (size_t t = 0; t < m->types().size(); ++t) {
        const RTASTypeInfo& ti = m->types()[t];
        std::printf("  %zu  product '%s', type '%s', %d in, %d out, page tables \"%s\"%s\n", t,
                    fourCCText(ti.productCode).c_str(), fourCCText(ti.typeCode).c_str(), int(ti.inputChannels),
                    int(ti.outputChannels), ti.pageTables, int32_t(t) == type ? "  *" : "");
    }
    int32_t latency = 0;
    p->latency(&latency);
    std::printf("latency:      %d samples\n", int(latency));
    auto controls = p->controls();
    std::printf("controls:     %zu\n", controls.size());
    std::printf("  %3s  %-4s  %-20s %-8s %-8s %-16s %6s  %-10s %s\n", "idx", "id", "name", "short", "kind", "range",
                "steps", "default", "automatable");
    for (const auto& c : controls) {
        std::string def;
        // The plug-in formats its own default. If it fails, valueToText leaves the text empty and
        // the column stays blank.
        p->valueToText(c.index, c.info.defaultValue, def);
        char range[40];
        if (c.info.kind == kRTASControlOnOff)
            std::snprintf(range, sizeof range, "off/on");
        else
            std::snprintf(range, sizeof range, "%s..%s", rangeText(c.info.min).c_str(), rangeText(c.info.max).c_str());
        std::printf("  %3d  %-4s  %-20s %-8s %-8s %-16s %6d  %-10s %s\n", int(c.index), fourCCText(c.info.id).c_str(),
                    c.longName.c_str(), c.shortName.c_str(), kindName(c.info.kind), range, int(c.info.numSteps),
                    def.c_str(), c.info.automatable ? "yes" : "no");
    }
    return 0;
}

int rtasProcess(const CommandLine& cl) {
    // --at may be given many times: take it out before the common parser sees the rest.
    std::vector<std::string> args;
    std::vector<RtasAutomationPoint> automation;
    std::string error;
    // The --at points enter `automation` before those of the automation file, which settles their
    // order when both name the same frame.
    for (size_t i = 0; i < cl.args.size(); ++i) {
        if (cl.args[i] == "--at") {
            if (i + 1 >= cl.args.size()) return fail(cl, "--at needs SECONDS:CONTROL=VALUE");
            RtasAutomationPoint p;
            if (!parseRtasAutomationArg(cl.args[++i], p, error)) return fail(cl, error);
            automation.push_back(p);
        } else {
            args.push_back(cl.args[i]);
        }
    }
    ProcessOptions o;
    if (!parseProcessOptions(args, o, error, {"automation", "bypass", "type"})) return fail(cl, error);
    if (o.program >= 0) return fail(cl, "RTAS plug-ins have no programs (use --load-state or --set)");
    if (!checkOutputType(o.output, error)) return fail(cl, error);
    if (auto it = o.extra.find("automation"); it != o.extra.end()) {
        std::string text;
        if (!readWholeFile(it->second, text, error)) return fail(cl, error);
        if (!parseRtasAutomationText(text, automation, error)) return fail(cl, it->second + ": " + error);
    }
    // -1 means that no type was asked for and lets rtasOpenProcess choose by channel count. A
    // negative number from the user is refused, so it cannot be mistaken for that.
    long long type = -1;
    if (auto it = o.extra.find("type"); it != o.extra.end() && (!parseInteger(it->second, type) || type < 0))
        return fail(cl, "bad --type '" + it->second + "': expected a number >= 0");
    bool bypass = false;
    if (auto it = o.extra.find("bypass"); it != o.extra.end()) {
        std::string b = lower(trim(it->second));
        if (b != "on" && b != "off") return fail(cl, "bad --bypass '" + it->second + "': expected on or off");
        bypass = b == "on";
    }

    std::unique_ptr<AudioSource> source = openSource(o, error);
    if (!source) return fail(cl, error);
    const double rate = source->sampleRate();
    // The bounds also keep the rate within int32_t, to which rtasOpenProcess rounds it.
    if (rate < 1 || rate > 10000000) return fail(cl, "unusable sample rate " + std::to_string(rate));

    auto p = rtasOpenProcess(cl.bundle, type, source->channelCount(), rate, error);
    if (!p) return fail(cl, error);
    // The plug-in reads the tempo through the getTempo callback, which looks at this field at the
    // time of the call, so it has to be set before rendering. While the instance is being made the
    // callback still gives the default of 120.
    p->host().tempo = o.tempo;
    if (p->numOutputs() <= 0) return fail(cl, "'" + cl.bundle + "' has no audio outputs");

    // Settings in the order a user makes them: a saved state, then each --set, then the bypass switch.
    if (!o.loadState.empty()) {
        std::vector<uint8_t> state;
        if (!readState(o.loadState, state, error)) return fail(cl, error);
        int32_t err = p->loadState(state);
        if (err) return fail(cl, "cannot restore '" + o.loadState + "': " + rtasError(err));
    }
    for (const auto& [name, text] : o.sets) {
        int32_t index = p->findControl(name), value = 0;
        if (!index) return fail(cl, "unknown control '" + name + "' (tamblor info --format rtas lists them)");
        if (!rtasValueFromText(*p, index, text, value, error)) return fail(cl, name + ": " + error);
        p->setControl(index, value);
    }
    // The bypass is written straight to control 1, using the two ends of the 32-bit range for on
    // and off, without a conversion by the plug-in.
    if (o.extra.count("bypass")) p->setControl(1, bypass ? INT32_MAX : INT32_MIN);

    struct Change {
        long long frame;
        int32_t index, value;
    };
    std::vector<Change> changes;
    const long long total = (long long)source->totalFrames();
    // All names and values are resolved before the output is opened, so a mistake in the
    // automation ends the command before any audio is rendered.
    for (const auto& a : automation) {
        int32_t index = p->findControl(a.control), value = 0;
        if (!index) return fail(cl, "unknown control '" + a.control + "' in the automation");
        if (!rtasValueFromText(*p, index, a.value, value, error)) return fail(cl, a.control + ": " + error);
        long long frame = framesAt(a.seconds, rate);
        // The last usable frame is total - 1. A total of 0 turns this check off.
        if (frame >= total && total > 0)
            return fail(cl, "automation at " + std::to_string(a.seconds) + " s lies after the end of the audio");
        changes.push_back({frame, index, value});
    }
    // The sort must be stable: changes on one frame keep the order in which they were given, and
    // the last one written to a control is the one that holds.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const Change& a, const Change& b) { return a.frame < b.frame; });
    if (!o.midi.empty() && !p->module().group().wantsMIDI) return fail(cl, "'" + cl.bundle + "' takes no MIDI");
    std::vector<TimedMidi> timed;
    if (!timeMidiEvents(o.midi, rate, total, timed, error)) return fail(cl, error);
    MidiQueue midi(std::move(timed));
    std::vector<TimedMidi> pending;  // taken from the queue, not yet handed to the plug-in
    // Posts one event per record. The record only points at the caller's event, which has to live
    // until dispatch returns.
    auto postMidi = [&](const RTASMIDIEvent& e) {
        RTASMIDI post{sizeof post, p->instance(), 1, &e};
        return p->module().dispatch(kRTASSelPostMIDI, &post);
    };

    const size_t nIn = size_t(std::max(p->numInputs(), 0)), nOut = size_t(p->numOutputs());
    AudioFileWriter writer;
    if (!writer.open(o.output, rate, nOut, error)) return fail(cl, error);

    int32_t latency = 0;
    p->latency(&latency);
    ProcessLoopSetup setup;
    setup.inputs = nIn;
    // At least one input buffer is asked for even when the effect has no inputs, so the pointer
    // list given to render is never empty.
    setup.inputBuffers = std::max<size_t>(nIn, 1);
    setup.outputs = nOut;
    setup.block = size_t(o.block);
    // A negative latency report counts as 0 for the loop.
    setup.latency = std::max(latency, 0);
    // These variables live outside the callback because they carry over from block to block: the
    // next change due, the highest meter per output and whether anything clipped.
    size_t nextChange = 0;
    std::vector<int32_t> peak(nOut, 0);
    bool clipped = false;
    std::vector<const float*> in;
    std::vector<float*> out;
    auto render = [&](const ProcessBlock& b, std::string& why) {
        const size_t n = b.frames;
        const long long pos = b.position;
        // Control changes land on their frame: the block is rendered in pieces between them.
        size_t done = 0;
        while (done < n) {
            // Every change due at or before this frame is applied first. The next one then lies
            // strictly ahead, so the piece computed below is never empty.
            while (nextChange < changes.size() && changes[nextChange].frame <= pos + (long long)done) {
                p->setControl(changes[nextChange].index, changes[nextChange].value);
                ++nextChange;
            }
            // For a block of 512 frames at position 1024 and a change at frame 1100, the first
            // piece is 76 frames and the second 436.
            size_t piece = n - done;
            if (nextChange < changes.size())
                piece =
                    size_t(std::min<long long>((long long)piece, changes[nextChange].frame - pos - (long long)done));
            // MIDI of this piece, as much of it as the library takes for one render (which may end the
            // piece early; the rest opens the next).
            const long long start = pos + (long long)done;
            // Events move from the queue into `pending` once. If rtasPostMidi shortens the piece,
            // the leftovers stay there and are offered first for the next one.
            midi.take(start, start + (long long)piece, [&](const TimedMidi& t, long long) { pending.push_back(t); });
            if (!pending.empty()) {
                const long long frames = rtasPostMidi(pending, start, (long long)piece, postMidi, why);
                if (frames < 0) return false;
                piece = size_t(frames);
            }
            in.clear();
            out.clear();
            // The loop's buffers cover the whole block, so each pointer is moved on by the frames
            // already rendered.
            for (size_t c = 0; c < setup.inputBuffers; ++c) in.push_back(b.inputs[c] + done);
            for (size_t c = 0; c < nOut; ++c) out.push_back(b.outputs[c] + done);
            int32_t err = p->render(in.data(), out.data(), int32_t(piece));
            if (err) {
                why = "the plug-in failed to render: " + rtasError(err);
                return false;
            }
            done += piece;
        }
        // Meters and the clip flag are read once per block, after all its pieces. A plug-in that
        // does not answer these calls simply adds nothing to the summary, and the count is held to
        // nOut because `peak` has no more entries.
        RTASMeters meters;
        if (p->meters(meters) == kRTASNoErr)
            for (int32_t c = 0; c < meters.count && size_t(c) < nOut; ++c)
                peak[size_t(c)] = std::max(peak[size_t(c)], meters.values[c]);
        bool clip = false;
        if (p->clipped(&clip) == kRTASNoErr) clipped |= clip;
        p->idle();
        return true;
    };
    if (!runProcessLoop(*source, writer, o.output, setup, render, error)) return fail(cl, error);
    if (std::string cut = source->shortfall(); !cut.empty()) note(cl, cut);
    // The state appears only with the audio: a command that fails leaves neither.
    std::unique_ptr<OutputFile> staged;
    if (!o.saveState.empty()) {
        std::vector<uint8_t> state;
        // The state is read after the render, so it includes control changes made by the
        // automation.
        int32_t err = p->saveState(state);
        if (err) return fail(cl, "cannot save the controls state: " + rtasError(err));
        if (!(staged = stageFile(o.saveState, state.data(), state.size(), error))) return fail(cl, error);
    }
    if (!writer.commit(error)) return fail(cl, error);
    if (!commitAfter(std::move(staged), o.output, error)) return fail(cl, error);
    std::fprintf(stderr, "latency %d samples; peak meters", int(latency));
    // Meter values are scaled to 2^31 as full level: 1073741824 is half of that and prints as -6.0
    // dBFS. Zero has no logarithm and is given as minus infinity.
    for (int32_t v : peak)
        std::fprintf(stderr, " %.1f dBFS", v > 0 ? 20 * std::log10(double(v) / 2147483648.0) : -INFINITY);
    std::fprintf(stderr, "%s\n", clipped ? "; clipped" : "");
    return 0;
}

}  // namespace tamblor::host
