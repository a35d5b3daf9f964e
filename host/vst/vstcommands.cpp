/*
 * Probes a VST 2 bundle, prints what it reports about itself, or renders audio through it into a
 * file. Both commands load and open the plug-in and give it a sample rate and block size before
 * applySettings touches its state, program or parameters. A step that fails puts its reason in a
 * string, which fail() turns into the command's return value; a unique_ptr owns the plug-in, so
 * early returns close it too. Rendering wraps a source, a MIDI queue and a writer around one
 * callback that runProcessLoop calls with blocks.
 */
#include "vstcommands.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audiofile.h"
#include "bundlefile.h"
#include "fxstate.h"
#include "options.h"
#include "processloop.h"
#include "vst2plugin.h"

namespace tamblor::host {

namespace {

// The position in the table is the category number, so the entries must keep their order: 2 gives
// "synth". Values outside 0..11, such as -1 or 12, give "unknown", the same text as 0.
const char* categoryName(VstInt32 c) {
    static const char* const names[] = {"unknown",     "effect",      "synth",       "analysis",
                                        "mastering",   "spatializer", "room effect", "surround effect",
                                        "restoration", "offline",     "shell",       "generator"};
    return c >= 0 && c < VstInt32(sizeof names / sizeof names[0]) ? names[c] : "unknown";
}

// Applies --load-state, --program and --set in that order, as a user would set up a plug-in.
bool applySettings(Vst2Plugin& p, const ProcessOptions& o, std::string& error) {
    // Program and parameters given as options go on top of the loaded state; in the reverse order
    // the file could overwrite them.
    if (!o.loadState.empty() && !loadFxFile(p, o.loadState, error)) return false;
    // A negative number means no program was asked for. With 8 programs, 7 is the last one
    // accepted and 8 is an error.
    if (o.program >= 0) {
        if (o.program >= p.numPrograms()) {
            error = "unknown program " + std::to_string(o.program) + " (the plug-in has " +
                    std::to_string(p.numPrograms()) + ", numbered from 0)";
            return false;
        }
        p.setProgram(VstInt32(o.program));
    }
    // Values are set one by one, so a bad entry stops here with the earlier ones already in the
    // plug-in. Nothing is rolled back; both callers give the plug-in up on failure.
    for (const auto& [name, value] : o.sets) {
        VstInt32 index = p.findParam(name);
        if (index < 0) {
            error = "unknown parameter '" + name + "' (tamblor info lists them)";
            return false;
        }
        double v;
        if (!parseNumber(value, v)) {
            error = "bad value '" + value + "' for '" + name + "': expected a number 0..1";
            return false;
        }
        if (!inPrintedRange(v, 0, 1)) {
            error = "value " + value + " for '" + name + "' is out of range 0..1";
            return false;
        }
        p.setParam(index, float(v));
    }
    return true;
}

}  // namespace

bool vstProbe(const std::string& bundlePath) {
    // RTLD_LOCAL keeps the bundle's symbols out of the lookups of other libraries, and
    // RTLD_NODELETE leaves its code mapped after dlclose. A bundle counts as VST 2 with either
    // entry name; "main" is tried only when the first is not found.
    const int flags = RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE;
    return bundleExports(bundlePath, "VSTPluginMain", flags) || bundleExports(bundlePath, "main", flags);
}

// Settings are applied before the first line is printed, so the report shows the plug-in as the
// options left it, and a bad option yields no partial report. The plug-in is opened but never
// resumed, as no audio runs.
int vstInfo(const CommandLine& cl) {
    ProcessOptions o;
    std::string error;
    if (!parseInfoOptions(cl.args, o, error, "info takes --set, --program and --load-state")) return fail(cl, error);
    auto p = Vst2Plugin::load(cl.bundle, error);
    if (!p) return fail(cl, error);
    p->open();
    // There is no source to take a rate from, so these repeat the defaults of Vst2HostSettings
    // with which load() was called.
    p->setSampleRate(44100.0);
    p->setBlockSize(512);
    if (!applySettings(*p, o, error)) return fail(cl, error);

    std::printf("bundle:     %s\n", cl.bundle.c_str());
    std::printf("format:     VST %d\n", int(p->vstVersion()));
    std::printf("effect:     %s\n", p->effectName().c_str());
    std::printf("vendor:     %s\n", p->vendorString().c_str());
    std::printf("product:    %s\n", p->productString().c_str());
    std::printf("version:    %d\n", int(p->vendorVersion()));
    std::printf("unique id:  '%s' (0x%08x)\n", fourCC(p->uniqueId()).c_str(), unsigned(p->uniqueId()));
    std::printf("category:   %s\n", categoryName(p->category()));
    std::printf("audio:      %d in, %d out\n", int(p->numInputs()), int(p->numOutputs()));
    std::printf("latency:    %d samples\n", int(p->latency()));
    std::string flags;
    const std::pair<VstInt32, const char*> kFlags[] = {
        {effFlagsHasEditor, "editor"}, {effFlagsCanReplacing, "replacing"},   {effFlagsProgramChunks, "chunks"},
        {effFlagsIsSynth, "synth"},    {effFlagsNoSoundInStop, "no-tail"},    {effFlagsHasVu, "vu"},
        {effFlagsCanMono, "mono"},     {effFlagsCanDoubleReplacing, "double"}};
    // Flag bits without an entry in the table are not reported.
    for (const auto& [bit, name] : kFlags)
        if (p->flags() & bit) flags += std::string(flags.empty() ? "" : ", ") + name;
    std::printf("flags:      %s\n", flags.empty() ? "none" : flags.c_str());
    // Only a positive answer is listed. A refusal (-1) and no answer (0) look the same here, so
    // "none declared" covers both.
    std::string can;
    for (const char* what : {"receiveVstEvents", "receiveVstMidiEvent", "receiveVstTimeInfo", "sendVstEvents",
                             "sendVstMidiEvent", "bypass", "offline", "midiProgramNames"})
        if (p->canDo(what) > 0) can += std::string(can.empty() ? "" : ", ") + what;
    std::printf("can do:     %s\n", can.empty() ? "none declared" : can.c_str());

    std::printf("parameters: %d\n", int(p->numParams()));
    for (VstInt32 i = 0; i < p->numParams(); ++i) {
        // The label is fetched first because the gap before it depends on its text: "dB" gets a
        // blank in front, while " dB" or an empty label does not.
        std::string label = p->paramLabel(i);
        std::printf("  %3d  %-24s %s%s%s  (%.6g)\n", int(i), p->paramName(i).c_str(), p->paramDisplay(i).c_str(),
                    label.empty() || label[0] == ' ' ? "" : " ", label.c_str(), double(p->getParam(i)));
    }
    // Read before the loop, which may switch programs; the asterisk and the restore below both
    // rely on this first value.
    const VstInt32 current = p->program();
    std::printf("programs:   %d (current %d)\n", int(p->numPrograms()), int(current));
    for (VstInt32 k = 0; k < p->numPrograms(); ++k) {
        bool answered = false;
        std::string name = p->programNameIndexed(k, &answered);
        if (!answered) {
            // Plug-ins without indexed names: visit the program (the host restores the current one).
            p->setProgram(k);
            name = p->programName();
        }
        std::printf("  %3d  %s%s\n", int(k), name.c_str(), k == current ? "  *" : "");
    }
    // With 4 programs, current 1 and no indexed names, the loop ends on program 3 and this goes
    // back to 1. A plug-in still on its program is not set again.
    if (p->program() != current) p->setProgram(current);
    return 0;
}

// Options, output type and source are checked before the bundle is loaded. The source's sample
// rate then governs the whole run: the host settings, the MIDI timing, the plug-in and the written
// file.
int vstProcess(const CommandLine& cl) {
    ProcessOptions o;
    std::string error;
    if (!parseProcessOptions(cl.args, o, error)) return fail(cl, error);
    if (!checkOutputType(o.output, error)) return fail(cl, error);
    std::unique_ptr<AudioSource> source = openSource(o, error);
    if (!source) return fail(cl, error);
    const double rate = source->sampleRate();
    const VstInt32 block = VstInt32(o.block);

    // Passed to load() because a plug-in can already question the host during its entry, before
    // setSampleRate and setBlockSize are called.
    Vst2HostSettings settings;
    settings.sampleRate = rate;
    settings.blockSize = block;
    settings.tempo = o.tempo;
    auto p = Vst2Plugin::load(cl.bundle, error, settings);
    if (!p) return fail(cl, error);
    // This also makes the plain conversion of numOutputs to size_t below valid; the input count
    // has no such check and is clamped to 0 instead.
    if (p->numOutputs() <= 0) return fail(cl, "'" + cl.bundle + "' has no audio outputs");

    std::vector<TimedMidi> timed;
    if (!timeMidiEvents(o.midi, rate, (long long)source->totalFrames(), timed, error)) return fail(cl, error);
    MidiQueue midi(std::move(timed));

    p->open();
    p->setSampleRate(rate);
    p->setBlockSize(block);
    if (!applySettings(*p, o, error)) return fail(cl, error);

    const size_t nIn = size_t(std::max(p->numInputs(), 0)), nOut = size_t(p->numOutputs());
    AudioFileWriter writer;
    if (!writer.open(o.output, rate, nOut, error)) return fail(cl, error);

    ProcessLoopSetup setup;
    setup.inputs = nIn;
    // At least one input buffer is requested: a synth without inputs gives inputs 0 and
    // inputBuffers 1, a stereo effect gives 2 and 2.
    setup.inputBuffers = std::max<size_t>(nIn, 1);
    setup.outputs = nOut;
    setup.block = size_t(block);
    // Read after the settings, which may change the delay. A negative value counts as 0.
    setup.latency = std::max<VstInt32>(p->latency(), 0);
    std::vector<VstMidiEvent> blockEvents;
    p->setPlaying(true);
    // Must come before the first block; the suspend() after the loop is its counterpart.
    p->resume();
    bool done = runProcessLoop(
        *source, writer, o.output, setup,
        [&](const ProcessBlock& b, std::string&) {
            blockEvents.clear();
            // Offsets count from the block's start: in a block at position 1024, an event at
            // sample 1100 gets deltaFrames 76.
            midi.take(b.position, b.position + (long long)b.frames, [&](const TimedMidi& t, long long offset) {
                // Zeroing clears the fields not set here, including the fourth byte of midiData,
                // since only three are copied.
                VstMidiEvent e{};
                e.type = kVstMidiType;
                e.byteSize = sizeof(VstMidiEvent);
                e.deltaFrames = VstInt32(offset);
                std::memcpy(e.midiData, t.bytes, 3);
                blockEvents.push_back(e);
            });
            p->sendMidi(blockEvents);
            if (p->canReplacing()) {
                p->processReplacing(b.inputs, b.outputs, VstInt32(b.frames));
            } else {
                // The accumulating call adds to what the buffers hold, so they must be silent
                // first or old samples would be mixed into the result.
                for (size_t c = 0; c < nOut; ++c) std::fill(b.outputs[c], b.outputs[c] + b.frames, 0.0f);
                p->processAccumulating(b.inputs, b.outputs, VstInt32(b.frames));
            }
            // Moves on by the frames really processed, and only after the audio call, so time info
            // asked for during the block still describes its start.
            p->advance(VstInt32(b.frames));
            return true;
        },
        error);
    if (!done) return fail(cl, error);
    // A source that fell short only causes a note; the command goes on and can still succeed.
    if (std::string cut = source->shortfall(); !cut.empty()) note(cl, cut);
    p->suspend();
    // The state appears only with the audio: a command that fails leaves neither.
    std::unique_ptr<OutputFile> state;
    // The state is staged before the audio is committed, so failing to stage it leaves no output
    // either. Without --save-state the pointer stays null and is handed to commitAfter that way.
    if (!o.saveState.empty() && !(state = stageFxFile(*p, o.saveState, error))) return fail(cl, error);
    if (!writer.commit(error)) return fail(cl, error);
    if (!commitAfter(std::move(state), o.output, error)) return fail(cl, error);
    return 0;
}

}  // namespace tamblor::host
