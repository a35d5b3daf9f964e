/*
 * Runs the info and process commands on an AudioUnit bundle and applies the user's settings to a
 * unit for both. Each command parses its options, loads the bundle, opens its unit and calls
 * applyAUSettings, with errors passed up as a string and reported through fail. Info then queries
 * the unit and prints. Process fixes format and block size before initialising, applies the
 * settings after it, and hands runProcessLoop a callback that feeds MIDI and audio to the unit
 * block by block. Output is committed last, the audio before the saved state.
 */
#include "aucommands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "audiofile.h"
#include "auhost.h"
#include "options.h"
#include "outputfile.h"
#include "processloop.h"

namespace tamblor::host {

namespace {

// Gives an empty string for null and for text whose UTF-8 form does not fit in 255 bytes plus the
// terminator, since CFStringGetCString then fails.
std::string cfText(CFStringRef s) {
    char buf[256];
    return s && CFStringGetCString(s, buf, sizeof buf, kCFStringEncodingUTF8) ? buf : "";
}

std::string describe(const ComponentDescription& d) {
    std::string text;
    for (OSType code : {d.componentType, d.componentSubType, d.componentManufacturer})
        text += (text.empty() ? "'" : " '") + fourCCText(code) + "'";
    return text;
}

}  // namespace

// Stops at the first setting that fails and leaves the earlier ones on the unit, so a caller that
// gets false should give the unit up, as both commands do.
bool applyAUSettings(AUUnit& u, const ProcessOptions& o, std::string& error) {
    if (!o.loadState.empty()) {
        std::string xml;
        if (!readWholeFile(o.loadState, xml, error)) return false;
        if (!u.loadState(xml, error)) {
            error = "cannot load '" + o.loadState + "': " + error;
            return false;
        }
    }
    // A negative number means no preset was asked for. The number is looked up first, so an
    // unknown one is answered with the count of presets and never reaches the unit.
    if (o.program >= 0) {
        std::vector<AUPreset> presets = u.presets();
        bool known =
            std::any_of(presets.begin(), presets.end(), [&](const AUPreset& p) { return p.presetNumber == o.program; });
        if (!known) {
            error = "unknown preset " + std::to_string(o.program) + " (the unit has " + std::to_string(presets.size()) +
                    "; tamblor info lists them)";
            return false;
        }
        ComponentResult r = u.setPreset((SInt32)o.program);
        if (r != noErr) {
            error = "preset " + std::to_string(o.program) + " failed (error " + std::to_string(r) + ")";
            return false;
        }
    }
    for (const auto& [name, value] : o.sets) {
        AUUnit::Parameter p;
        if (!u.findParameter(name, p)) {
            error = "unknown parameter '" + name + "' (tamblor info lists them)";
            return false;
        }
        double v;
        // A plain number is tried before any name, so a value string that itself reads as a
        // number, say "8", is taken as the value 8 and not as a position in the list.
        bool ok = parseNumber(value, v);
        if (!ok && p.info.unit == kAudioUnitParameterUnit_Boolean) {
            if (sameName(value, "on")) v = 1, ok = true;
            if (sameName(value, "off")) v = 0, ok = true;
        }
        // A value name stands for its position counted from the minimum: with a minimum of 1, the
        // third string gives 1 + 2 = 3. The loop ends at the first match. AUUnit::valueText does
        // the reverse when printing, so the two must change together.
        if (!ok)
            for (size_t i = 0; i < p.valueStrings.size() && !ok; ++i)
                if (sameName(value, p.valueStrings[i])) v = p.info.minValue + (double)i, ok = true;
        if (!ok) {
            error = "bad value '" + value + "' for '" + p.name + "': expected a number";
            return false;
        }
        // Checked on the double, before it is narrowed to float for the unit. The message shows
        // the bounds through rangeText, as the info listing does.
        if (!inPrintedRange(v, p.info.minValue, p.info.maxValue)) {
            error = "value " + value + " for '" + p.name + "' is out of range " + rangeText(p.info.minValue) + ".." +
                    rangeText(p.info.maxValue);
            return false;
        }
        ComponentResult r = u.setParameter(p.id, (float)v);
        if (r != noErr) {
            error = "setting '" + p.name + "' failed (error " + std::to_string(r) + ")";
            return false;
        }
    }
    return true;
}

bool auProbe(const std::string& bundlePath) { return isAUBundle(bundlePath); }

// The unit is opened but not initialised here. Settings go in before the first query, so the
// values, latency and present preset printed below are those with the user's options in force.
int auInfo(const CommandLine& cl) {
    ProcessOptions o;
    std::string error;
    if (!parseInfoOptions(cl.args, o, error, "info takes --set, --preset and --load-state")) return fail(cl, error);
    auto bundle = AUBundle::load(cl.bundle, error);
    if (!bundle) return fail(cl, error);
    auto u = AUUnit::open(bundle, error);
    if (!u) return fail(cl, error);
    if (!applyAUSettings(*u, o, error)) return fail(cl, error);

    const ComponentResult version = CallComponentVersion(u->unit());
    std::printf("bundle:     %s\n", cl.bundle.c_str());
    std::printf("format:     AudioUnit\n");
    std::printf("component:  %s %s\n", u->entry().name.c_str(), describe(u->entry().desc).c_str());
    // The version packs its first number in the upper 16 bits and the other two in a byte each:
    // 0x00010203 prints as 1.2.3.
    std::printf("version:    %d.%d.%d (0x%08x)\n", (version >> 16) & 0xFFFF, (version >> 8) & 0xFF, version & 0xFF,
                (unsigned)version);
    std::vector<AUChannelInfo> configs = u->channelConfigs();
    std::string channels;
    for (const AUChannelInfo& c : configs)
        channels += (channels.empty() ? "" : ", ") + std::to_string(c.inChannels) + " in " +
                    std::to_string(c.outChannels) + " out";
    std::printf("channels:   %s\n", channels.empty() ? "any equal count in and out" : channels.c_str());
    std::printf("midi:       %s\n", u->isMusicEffect() ? "yes (notes and controllers)" : "no");
    const double rate = u->sampleRate();
    const double latency = u->latencySeconds();
    // Seconds become the nearest whole sample: 0.01 s at 44100 Hz prints as 441 samples.
    std::printf("latency:    %.6g s (%ld samples at %g Hz)\n", latency, std::lround(latency * rate), rate);
    double tail = 0;
    // A unit that does not answer the tail property prints "none", which is kept apart from one
    // that answers 0.
    if (u->tailSeconds(tail))
        std::printf("tail:       %.6g s\n", tail);
    else
        std::printf("tail:       none\n");
    for (const ComponentDescription& v : u->views()) {
        // A unit can name a view that this bundle does not export; findEntry then returns null and
        // the line says so.
        const AUEntry* e = bundle->findEntry(v);
        std::printf("view:       %s%s%s\n", describe(v).c_str(), e ? " " : " (not in this bundle)",
                    e ? e->name.c_str() : "");
    }
    std::vector<AUUnit::Parameter> params = u->parameters();
    std::printf("parameters: %zu\n", params.size());
    for (const AUUnit::Parameter& p : params) {
        float v = u->getParameter(p.id);
        // The range as --set takes it (inPrintedRange).
        std::printf("  %3u  %-24s %-16s [%s .. %s, default %g]\n", (unsigned)p.id, p.name.c_str(),
                    u->valueText(p, v).c_str(), rangeText(p.info.minValue).c_str(), rangeText(p.info.maxValue).c_str(),
                    (double)p.info.defaultValue);
    }
    std::vector<AUPreset> presets = u->presets();
    AUPreset present = u->presentPreset();
    std::printf("presets:    %zu (present: %d \"%s\")\n", presets.size(), (int)present.presetNumber,
                cfText(present.presetName).c_str());
    // presentPreset hands over a retained name, released here after its last use. The names in
    // presets are borrowed and must not be released.
    if (present.presetName) CFRelease(present.presetName);
    for (const AUPreset& p : presets) std::printf("  %3d  %s\n", (int)p.presetNumber, cfText(p.presetName).c_str());
    // The unit's own properties (numbered from 64000).
    std::string custom;
    // Asks for size and writability without fetching a value. Ids from 64000 to 64199 are tried on
    // the global scope, and those the unit does not know are left out.
    for (AudioUnitPropertyID id = 64000; id < 64200; ++id) {
        UInt32 size = 0;
        Boolean writable = false;
        if (AudioUnitGetPropertyInfo(u->unit(), id, kAudioUnitScope_Global, 0, &size, &writable) == noErr)
            custom += "  " + std::to_string(id) + " (" + std::to_string(size) + " bytes" +
                      (writable ? ", writable" : "") + ")\n";
    }
    std::printf("properties:%s\n%s", custom.empty() ? " none of its own" : "", custom.c_str());
    return 0;
}

// Options, output type and source are dealt with before the bundle is loaded, so a bad command
// line ends without running any of the unit's code.
int auProcess(const CommandLine& cl) {
    ProcessOptions o;
    std::string error;
    if (!parseProcessOptions(cl.args, o, error)) return fail(cl, error);
    if (!checkOutputType(o.output, error)) return fail(cl, error);
    std::unique_ptr<AudioSource> source = openSource(o, error);
    if (!source) return fail(cl, error);
    const double rate = source->sampleRate();
    const UInt32 block = (UInt32)o.block;

    auto bundle = AUBundle::load(cl.bundle, error);
    if (!bundle) return fail(cl, error);
    auto u = AUUnit::open(bundle, error);
    if (!u) return fail(cl, error);
    if (!o.midi.empty() && !u->isMusicEffect()) return fail(cl, "'" + cl.bundle + "' takes no MIDI");

    const size_t nFile = source->channelCount();
    // The unit's counts can differ from the file's: a 6-channel file on a unit that declares just
    // mono and stereo gives 2 in and 2 out.
    auto [nIn, nOut] = u->chooseChannels((UInt32)nFile);
    ComponentResult r = u->setFormat(rate, nIn, nOut);
    if (r != noErr) {
        char what[160];
        snprintf(what, sizeof what, "the unit refuses a stream of %g Hz with %u channel%s in and %u out", rate,
                 unsigned(nIn), nIn == 1 ? "" : "s", unsigned(nOut));
        return fail(cl, std::string(what) + " (error " + std::to_string(r) +
                            (r == kAudioUnitErr_FormatNotSupported ? ": format not supported)" : ")"));
    }
    // Has to come before initialize, where units commonly allocate for the largest block.
    if ((r = u->setMaxFrames(block)) != noErr) return fail(cl, "the unit refuses blocks of " + std::to_string(block));
    u->setTempo(o.tempo);
    if ((r = u->initialize()) != noErr)
        return fail(cl, "the unit failed to initialise (error " + std::to_string(r) + ")");
    // Settings after Initialize: units may rebuild their tables there.
    if (!applyAUSettings(*u, o, error)) return fail(cl, error);

    std::vector<TimedMidi> timed;
    if (!timeMidiEvents(o.midi, rate, (long long)source->totalFrames(), timed, error)) return fail(cl, error);
    MidiQueue midi(std::move(timed));

    AudioFileWriter writer;
    if (!writer.open(o.output, rate, nOut, error)) return fail(cl, error);
    ProcessLoopSetup setup;
    setup.inputs = setup.inputBuffers = nIn;
    setup.outputs = nOut;
    setup.block = block;
    // Read after the settings, since a parameter or preset may change the latency. A negative
    // answer is raised to 0.
    setup.latency = std::max(0L, std::lround(u->latencySeconds() * rate));
    // The block's events are sent before its render call because MusicDeviceMIDIEvent counts
    // offsets from the start of the next render: an event at frame 1000 in a block starting at 512
    // belongs at offset 488.
    auto render = [&](const ProcessBlock& b, std::string& why) {
        midi.take(b.position, b.position + (long long)b.frames, [&](const TimedMidi& e, long long offset) {
            u->midi(e.bytes[0], e.bytes[1], e.bytes[2], (UInt32)offset);
        });
        r = u->render(b.inputs, nIn, b.outputs, nOut, (UInt32)b.frames);
        if (r != noErr) why = "render failed (error " + std::to_string(r) + ")";
        return r == noErr;
    };
    if (!runProcessLoop(*source, writer, o.output, setup, render, error)) return fail(cl, error);
    // A source that fell short earns a note, not a failure, and its output is still committed.
    if (std::string cut = source->shortfall(); !cut.empty()) note(cl, cut);
    // The state appears only with the audio: a command that fails leaves neither.
    std::unique_ptr<OutputFile> staged;
    if (!o.saveState.empty()) {
        // Taken once the loop has ended, so it holds whatever the unit changed in its state while
        // rendering.
        std::string xml;
        if (!u->saveState(xml, error)) return fail(cl, error);
        if (!(staged = stageFile(o.saveState, xml.data(), xml.size(), error))) return fail(cl, error);
    }
    // By now the state has been read and staged, so a failure in either step returns before the
    // audio is put in place. staged is null when no state was asked for.
    if (!writer.commit(error)) return fail(cl, error);
    if (!commitAfter(std::move(staged), o.output, error)) return fail(cl, error);
    return 0;
}

}  // namespace tamblor::host
