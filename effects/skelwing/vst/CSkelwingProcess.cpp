#include "CSkelwingProcess.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <string>

#include "CEffectTypeRTAS.h"
#include "CSkelwingCustomUI.h"
#include "ShellControls.h"
#include "ShellHostCallback.h"
#include "Skelwing.h"

namespace {

constexpr int32_t kPitchControl = Skelwing::kPitchFactor, kOctaveControl = Skelwing::kOctave;

using K = ShellControlSpec;

// The control of a parameter, from its row: a switch, the time on the host's own seconds scale, or a
// linear control over the parameter's range whose default is the effect's 0..1 default in that range.
constexpr ShellControlSpec control(skw::ParameterID id) {
    const skw::ParamDef& p = skw::kParams[id];
    const OSType code = FourCC(p.control.id);
    switch (p.scale) {
    case skw::Scale::onOff:
        return {code, p.control.names, K::onOff, p.minValue, p.maxValue, 0, p.vst.defaultValue, true};
    case skw::Scale::logTime: {
        const skw::TimeScale& t = skw::kTimeScale;
        return {code, p.control.names, K::logTime, t.controlMin, t.controlMax, 0, t.controlDefault, true};
    }
    default: break;
    }
    const double min = p.minValue, max = p.maxValue;
    return {code, p.control.names, K::linear, min, max, p.control.step, min + (max - min) * p.vst.defaultValue, true};
}

// Control k is the effect's parameter k.
const ShellControlSpec kControls[] = {
    {FourCC("bypa"), "Master Bypass\nBypass", K::onOff, 0, 1, 0, 0, true},
    control(skw::kTime),
    control(skw::kPitchShift),
    control(skw::kFeedback),
    control(skw::kOctave),
    control(skw::kLoopDepth),
    control(skw::kMix),
    control(skw::kTimeLock),
    control(skw::kMidiTuning),
};
static_assert(std::size(kControls) == 1 + skw::kNumParameters);

// A product below the control's range is the control's minimum (the conversion alone would be undefined).
int32_t truncToControl(double x) {
    if (!(x > -2147483648.0)) return INT32_MIN;
    if (x >= 2147483647.0) return INT32_MAX;
    return int32_t(x);
}

}  // namespace

// The control's value for the effect's 0..1 value (step + 0.1) / kNumRatios.
int32_t skelwingPitchControlValue(int step) {
    return truncToControl(((step + skw::kAboveWhole) / (double(skw::kNumRatios) / 2.0) - 1.0) * 2147483648.0);
}

// The octave's range is symmetric: its top is the control's.
int32_t skelwingOctaveControlValue(int octave) {
    const double top = skw::kParams[skw::kOctave].maxValue;
    if (octave <= 0) return truncToControl(((octave - skw::kBelowWhole) / top) * 2147483647.0);
    return truncToControl((octave / top) * 2147483647.0);
}

CSkelwingProcess::CSkelwingProcess() : CShellProcessOf(kControls, kFirstEffectControl, kLastEffectControl) {}

CShellCustomUI* CSkelwingProcess::newCustomUI() { return new CSkelwingCustomUI(this); }

void CSkelwingProcess::setUpEffect() {
    effect->processingRate = float(GetSampleRate());
    effect->stereo = GetNumChannels() == 2 ? 1 : 0;
}

// ---- the real-time process

CSkelwingProcessRTAS::CSkelwingProcessRTAS() { effect = new Skelwing(&shellHostCallback); }

// The host's tempo, and the node that buffers its MIDI notes for the render.
int32_t CSkelwingProcessRTAS::prepareHostTempo() {
    bindHostTempo();
    if (!GetMIDINode()) {
        const std::string& names = GetType() ? GetType()->GetTypeNames() : std::string();
        AddMIDINode(new CEffectMIDIRTASBufferedNode(names.substr(0, names.find('\n')).c_str()));
    }
    return RealTimeStartUp();
}

void CSkelwingProcessRTAS::applyNoteOns(int32_t frames) {
    const CEffectMIDIRTASBufferedNode* node = GetMIDINode();
    if (!node) return;
    int32_t count = 0;
    const BufferedMIDIEvent* events = node->GetBufferedEvents(&count);
    const float tuning = effect->getParameter(Skelwing::kMidiTuning);
    for (int32_t i = 0; i < count && events[i].frame <= frames; ++i) {
        const BufferedMIDIEvent& e = events[i];
        if ((e.status & 0xF0) != 0x90 || (e.data2 & 0x7F) == 0) continue;
        const skw::NoteChoice note = skw::chooseNote(e.data1 & 0x7F, tuning);
        SetControlValue(kPitchControl, skelwingPitchControlValue(note.step));
        SetControlValue(kOctaveControl, skelwingOctaveControlValue(note.octave));
    }
}

void CSkelwingProcessRTAS::renderAudio(float** inputs, float** outputs, int32_t frames) {
    effect->processingRate = float(GetSampleRate());
    const bool bypassed = IsBypassed();
    effect->setBypass(bypassed);
    effect->tempo = hostTempo();
    applyNoteOns(frames);
    if (bypassed) {
        for (int32_t c = 0; c < GetNumChannels(); ++c)
            if (outputs[c] != inputs[c])
                std::memmove(outputs[c], inputs[c], size_t(std::max(frames, 0)) * sizeof(float));
    } else {
        // The effect speaks to two outputs; a mono process has one, which stands in for both.
        const bool two = GetNumChannels() == 2;
        float* in[2] = {inputs[0], two ? inputs[1] : inputs[0]};
        float* out[2] = {outputs[0], two ? outputs[1] : outputs[0]};
        effect->processReplacing(in, out, frames);
    }
    meters.track(outputs, GetNumOutputs(), frames);
}

CProcess* createSkelwingProcessRTAS() { return new CSkelwingProcessRTAS; }
