#include "vstcommands.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audiofile.h"
#include "fxstate.h"
#include "options.h"
#include "progress.h"
#include "vst2plugin.h"

namespace tamblor::host {

namespace {

int fail(const CommandLine& cl, const std::string& message) {
    std::fprintf(stderr, "tamblor %s: %s\n", cl.command.c_str(), message.c_str());
    return 1;
}

const char* categoryName(VstInt32 c) {
    static const char* const names[] = {"unknown",    "effect",      "synth",        "analysis",
                                        "mastering",  "spatializer", "room effect",  "surround effect",
                                        "restoration", "offline",    "shell",        "generator"};
    return c >= 0 && c < VstInt32(sizeof names / sizeof names[0]) ? names[c] : "unknown";
}

// Applies --load-state, --program and --set in that order, as a user would set up a plug-in.
bool applySettings(Vst2Plugin& p, const ProcessOptions& o, std::string& error) {
    if (!o.loadState.empty() && !loadFxFile(p, o.loadState, error)) return false;
    if (o.program >= 0) {
        if (o.program >= p.numPrograms()) {
            error = "unknown program " + std::to_string(o.program) + " (the plug-in has " +
                    std::to_string(p.numPrograms()) + ", numbered from 0)";
            return false;
        }
        p.setProgram(VstInt32(o.program));
    }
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
        if (v < 0 || v > 1) {
            error = "value " + value + " for '" + name + "' is out of range 0..1";
            return false;
        }
        p.setParam(index, float(v));
    }
    return true;
}

}  // namespace

bool vstProbe(const std::string& bundlePath) {
    std::string where = bundlePath.find('/') == std::string::npos ? "./" + bundlePath : bundlePath;
    void* h = dlopen(where.c_str(), RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
    if (!h) return false;
    bool found = dlsym(h, "VSTPluginMain") || dlsym(h, "main");
    dlclose(h);
    return found;
}

int vstInfo(const CommandLine& cl) {
    ProcessOptions o;
    for (size_t i = 0; i < cl.args.size(); ++i) {
        const std::string& a = cl.args[i];
        std::string v;
        if ((a == "--set" || a == "--program" || a == "--preset" || a == "--load-state") && i + 1 < cl.args.size())
            v = cl.args[++i];
        else
            return fail(cl, "unknown argument '" + a + "' (info takes --set, --program and --load-state)");
        if (a == "--set") {
            std::string name, val;
            if (!splitAssignment(v, name, val)) return fail(cl, "bad --set '" + v + "': expected NAME=VALUE");
            o.sets.emplace_back(name, val);
        } else if (a == "--load-state") {
            o.loadState = v;
        } else if (!parseInteger(v, o.program) || o.program < 0) {
            return fail(cl, "bad " + a + " '" + v + "': expected a number >= 0");
        }
    }
    std::string error;
    auto p = Vst2Plugin::load(cl.bundle, error);
    if (!p) return fail(cl, error);
    p->open();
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
        {effFlagsHasEditor, "editor"},     {effFlagsCanReplacing, "replacing"},  {effFlagsProgramChunks, "chunks"},
        {effFlagsIsSynth, "synth"},        {effFlagsNoSoundInStop, "no-tail"},   {effFlagsHasVu, "vu"},
        {effFlagsCanMono, "mono"},         {effFlagsCanDoubleReplacing, "double"}};
    for (const auto& [bit, name] : kFlags)
        if (p->flags() & bit) flags += std::string(flags.empty() ? "" : ", ") + name;
    std::printf("flags:      %s\n", flags.empty() ? "none" : flags.c_str());
    std::string can;
    for (const char* what : {"receiveVstEvents", "receiveVstMidiEvent", "receiveVstTimeInfo", "sendVstEvents",
                             "sendVstMidiEvent", "bypass", "offline", "midiProgramNames"})
        if (p->canDo(what) > 0) can += std::string(can.empty() ? "" : ", ") + what;
    std::printf("can do:     %s\n", can.empty() ? "none declared" : can.c_str());

    std::printf("parameters: %d\n", int(p->numParams()));
    for (VstInt32 i = 0; i < p->numParams(); ++i) {
        std::string label = p->paramLabel(i);
        std::printf("  %3d  %-24s %s%s%s  (%.6g)\n", int(i), p->paramName(i).c_str(), p->paramDisplay(i).c_str(),
                    label.empty() || label[0] == ' ' ? "" : " ", label.c_str(), double(p->getParam(i)));
    }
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
    if (p->program() != current) p->setProgram(current);
    return 0;
}

int vstProcess(const CommandLine& cl) {
    ProcessOptions o;
    std::string error;
    if (!parseProcessOptions(cl.args, o, error)) return fail(cl, error);
    if (!isKnownAudioExtension(o.output))
        return fail(cl, "cannot write '" + o.output + "': unknown sound file type (use .wav, .aif or .flac)");

    std::unique_ptr<AudioSource> source;
    if (o.input.empty()) {
        source = openTestSignal(o.rate > 0 ? o.rate : 44100.0, o.seconds > 0 ? o.seconds : kTestSignalSeconds);
    } else {
        source = openAudioFile(o.input, error);
        if (!source) return fail(cl, error);
        if (o.rate > 0 && std::fabs(o.rate - source->sampleRate()) > 0.5)
            return fail(cl, "'" + o.input + "' is at " + std::to_string(int(source->sampleRate())) +
                                " Hz; --rate " + std::to_string(int(o.rate)) + " would need resampling, which the host does not do");
    }
    const double rate = source->sampleRate();
    const VstInt32 block = VstInt32(o.block);

    Vst2HostSettings settings;
    settings.sampleRate = rate;
    settings.blockSize = block;
    settings.tempo = o.tempo;
    auto p = Vst2Plugin::load(cl.bundle, error, settings);
    if (!p) return fail(cl, error);
    if (p->numOutputs() <= 0) return fail(cl, "'" + cl.bundle + "' has no audio outputs");

    // MIDI events, sorted by frame; none may lie beyond the audio.
    struct TimedEvent {
        long long frame;
        VstMidiEvent event;
    };
    std::vector<TimedEvent> midi;
    const long long total = (long long)source->totalFrames();
    for (const auto& m : o.midi) {
        TimedEvent t{midiFrame(m, rate), {}};
        if (t.frame >= total)
            return fail(cl, "--midi event at frame " + std::to_string(t.frame) + " lies after the end of the audio (" +
                                std::to_string(total) + " frames)");
        t.event.type = kVstMidiType;
        t.event.byteSize = sizeof(VstMidiEvent);
        std::memcpy(t.event.midiData, m.bytes, 3);
        midi.push_back(t);
    }
    std::stable_sort(midi.begin(), midi.end(), [](const TimedEvent& a, const TimedEvent& b) { return a.frame < b.frame; });

    p->open();
    p->setSampleRate(rate);
    p->setBlockSize(block);
    if (!applySettings(*p, o, error)) return fail(cl, error);

    const size_t nIn = size_t(std::max(p->numInputs(), 0)), nOut = size_t(p->numOutputs());
    const size_t nFile = source->channelCount();
    std::vector<std::vector<float>> fileBuf(nFile, std::vector<float>(size_t(block)));
    std::vector<std::vector<float>> inBuf(std::max<size_t>(nIn, 1), std::vector<float>(size_t(block)));
    std::vector<std::vector<float>> outBuf(nOut, std::vector<float>(size_t(block)));
    std::vector<float*> filePtr, inPtr, outPtr;
    for (auto& b : fileBuf) filePtr.push_back(b.data());
    for (auto& b : inBuf) inPtr.push_back(b.data());
    for (auto& b : outBuf) outPtr.push_back(b.data());

    AudioFileWriter writer;
    if (!writer.open(o.output, rate, nOut, error)) return fail(cl, error);

    // The plug-in's reported latency is taken off the front (and flushed at the end), so that the
    // output lines up with the input.
    const long long latency = std::max<VstInt32>(p->latency(), 0);
    long long toSkip = latency, flush = latency, pos = 0;
    size_t nextMidi = 0;
    Progress progress("processing " + o.output, size_t(total), rate);
    std::vector<VstMidiEvent> blockEvents;
    blockEvents.reserve(midi.size());
    p->setPlaying(true);
    p->resume();
    for (;;) {
        size_t n = source->read(filePtr.data(), size_t(block));
        if (n == 0) {
            if (flush <= 0) break;
            n = size_t(std::min<long long>(flush, block));
            flush -= (long long)n;
            for (auto& b : fileBuf) std::fill(b.begin(), b.begin() + long(n), 0.0f);
        }
        mapChannels(filePtr.data(), nFile, inPtr.data(), nIn, n);
        blockEvents.clear();
        while (nextMidi < midi.size() && midi[nextMidi].frame < pos + (long long)n) {
            VstMidiEvent e = midi[nextMidi++].event;
            e.deltaFrames = VstInt32(std::max<long long>(0, midi[nextMidi - 1].frame - pos));
            blockEvents.push_back(e);
        }
        p->sendMidi(blockEvents);
        if (p->canReplacing()) {
            p->processReplacing(inPtr.data(), outPtr.data(), VstInt32(n));
        } else {
            for (auto& b : outBuf) std::fill(b.begin(), b.end(), 0.0f);
            p->processAccumulating(inPtr.data(), outPtr.data(), VstInt32(n));
        }
        p->advance(VstInt32(n));
        pos += (long long)n;
        size_t skip = size_t(std::min<long long>(toSkip, (long long)n));
        toSkip -= (long long)skip;
        if (skip < n) {
            std::vector<const float*> w;
            for (auto* b : outPtr) w.push_back(b + skip);
            if (!writer.write(w.data(), n - skip, error)) return fail(cl, error);
        }
        progress.update(size_t(std::min(pos, total)));
    }
    progress.finish();
    p->suspend();
    if (!o.saveState.empty() && !saveFxFile(*p, o.saveState, error)) return fail(cl, error);
    if (!writer.commit(error)) return fail(cl, error);
    return 0;
}

}  // namespace tamblor::host
