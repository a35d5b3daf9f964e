#include "CSkelwingProcess.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "CEffectTypeRTAS.h"
#include "CSkelwingView.h"
#include "ControlValue.h"
#include "ShellHostCallback.h"
#include "Skelwing.h"

namespace {

constexpr int32_t kPitchControl = Skelwing::kPitchFactor, kOctaveControl = Skelwing::kOctave;
constexpr int32_t kFirstHighlightControl = 1;

struct ControlSpec {
    enum Kind { onOff, logTime, linear };
    const char* id;
    const char* name;
    Kind kind;
    double min, max, defaultValue;
};

// Control k is the effect's parameter k.
const ControlSpec kControls[] = {
    {"bypa", "Master Bypass\nBypass", ControlSpec::onOff, 0, 1, 0},
    {"knb1", "time\nTime", ControlSpec::logTime, 0.02, 10.0, 1.0},
    {"knba", "pitch shift\nPSft", ControlSpec::linear, 0, 34, 0},
    {"knb3", "feedback\nFB", ControlSpec::linear, 0, 200, 0},
    {"knb8", "octave\nOctv", ControlSpec::linear, -3, 3, 0},
    {"knb9", "loop depth\nLpDp", ControlSpec::linear, 0, 100, 25},
    {"knbc", "mix\nMix", ControlSpec::linear, 0, 100, 50},
    {"but1", "time lock\nTmeLck", ControlSpec::onOff, 0, 1, 0},
    {"but2", "MIDI tuning\nMIDITun", ControlSpec::onOff, 0, 1, 0},
};

OSType codeOf(const char* s) {
    return (OSType(static_cast<unsigned char>(s[0])) << 24) | (OSType(static_cast<unsigned char>(s[1])) << 16) |
           (OSType(static_cast<unsigned char>(s[2])) << 8) | OSType(static_cast<unsigned char>(s[3]));
}

// A product below the control's range is the control's minimum (the conversion alone would be undefined).
int32_t truncToControl(double x) {
    if (!(x > -2147483648.0)) return INT32_MIN;
    if (x >= 2147483647.0) return INT32_MAX;
    return int32_t(x);
}

}  // namespace

int32_t skelwingPitchControlValue(int step) { return truncToControl(((step + 0.1) / 17.5 - 1.0) * 2147483648.0); }

int32_t skelwingOctaveControlValue(int octave) {
    if (octave <= 0) return truncToControl(((octave - 0.0001) / 3.0) * 2147483647.0);
    return truncToControl((octave / 3.0) * 2147483647.0);
}

CSkelwingProcess::CSkelwingProcess() = default;

CSkelwingProcess::~CSkelwingProcess() {
    // A window the host never closed goes first, while the effect its editor reads is still there.
    if (customUI && viewPort) customUI->close();
    delete customUI;
    customUI = nullptr;
    delete effect;
    effect = nullptr;
}

void CSkelwingProcess::makeCustomUI() {
    if (!customUI) customUI = createSkelwingCustomUI(this);
}

void CSkelwingProcess::readViewRect() {
    if (!customUI) return;
    int16_t left = 0, top = 0, right = 0, bottom = 0;
    customUI->getRect(&left, &top, &right, &bottom);
    viewRect = PlugInRect{top, left, bottom, right};
}

CSkelwingView* CSkelwingProcess::liveView() {
    if (view && viewAlive.expired()) view = nullptr;
    return view;
}

void CSkelwingProcess::setViewPort(void* port) {
    viewPort = port;
    CEffectProcessMIDI::setViewPort(port);
    if (port) {
        if (customUI) {
            customUI->open(port);
            if (CSkelwingView* v = liveView()) v->SetEnable(true);
            customUI->draw(viewRect.left, viewRect.top, viewRect.right, viewRect.bottom);
        }
    } else {
        if (customUI) customUI->close();
        if (CSkelwingView* v = liveView()) v->SetEnable(false);
    }
}

void CSkelwingProcess::getViewRect(PlugInRect* rect) {
    makeCustomUI();
    readViewRect();
    *rect = viewRect;
}

void CSkelwingProcess::doIdle() {
    CEffectProcessMIDI::doIdle();
    if (customUI) customUI->idle();
}

int32_t CSkelwingProcess::updateControlGraphic(int32_t index, int32_t value) {
    return customUI ? customUI->setControlValue(index, value) : 0;
}

CCustomView* CSkelwingProcess::createView() {
    try {
        makeCustomUI();
        if (!customUI) return nullptr;
        readViewRect();
        auto container = std::make_unique<CNoResourceView>(GetGroup(), viewRect.right, viewRect.bottom);
        CCustomView* sub =
            container->AddSubView("!SkelwingView[('NoID')]", PlugInRect{0, 0, viewRect.bottom, viewRect.right});
        auto* ui = dynamic_cast<CSkelwingView*>(sub);
        if (!ui) throw std::runtime_error("no SkelwingView factory");
        ui->setCustomUI(customUI);
        view = ui;
        viewAlive = ui->liveness();
        return container.release();
    } catch (...) {
        // Nothing half-built stays reachable from the process.
        delete customUI;
        customUI = nullptr;
        view = nullptr;
        viewAlive.reset();
        return nullptr;
    }
}

int32_t CSkelwingProcess::setControlHighliteInfo(int32_t index, bool highlighted, int32_t colour) {
    if (index == kFirstHighlightControl) CEffectProcessMIDI::setControlHighliteInfo(index, highlighted, colour);
    else if (customUI) customUI->setControlHighlight(index, highlighted, colour);
    return 0;
}

int32_t CSkelwingProcess::chooseControl(PlugInPoint, int32_t* index) {
    *index = 0;
    return 0;
}

void CSkelwingProcess::createControls() {
    if (effect) {
        effect->processingRate = float(GetSampleRate());
        effect->stereo = GetNumChannels() == 2 ? 1 : 0;
    }
    for (const ControlSpec& c : kControls) {
        const OSType id = codeOf(c.id);
        switch (c.kind) {
        case ControlSpec::onOff: AddControl(new CPluginControl_OnOff(id, c.name, c.defaultValue >= 0.5)); break;
        case ControlSpec::logTime:
            AddControl(new CPluginControl_LogTime(id, c.name, c.min, c.max, c.defaultValue));
            break;
        case ControlSpec::linear:
            AddControl(new CPluginControl_Linear(id, c.name, c.min, c.max, 1.0, c.defaultValue));
            break;
        }
    }
}

int32_t CSkelwingProcess::setControlValue(int32_t index, int32_t value) { return SetControlValue(index, value); }
int32_t CSkelwingProcess::getControlValue(int32_t index, int32_t* value) { return GetControlValue(index, value); }
int32_t CSkelwingProcess::getControlDefaultValue(int32_t index, int32_t* value) {
    return GetControlDefaultValue(index, value);
}
void CSkelwingProcess::setCustomUI(ISkelwingCustomUI* ui) { customUI = ui; }
int32_t CSkelwingProcess::touchControl(int32_t index) { return TouchControl(index); }
int32_t CSkelwingProcess::releaseControl(int32_t index) { return ReleaseControl(index); }
void CSkelwingProcess::runHostIdle() { RunHostIdle(); }
int16_t CSkelwingProcess::useResourceFile() { return RTASUseResourceFile(); }
void CSkelwingProcess::restoreResourceFile(int16_t previous) { RTASRestoreResourceFile(previous); }

// ---- the real-time process

CSkelwingProcessRTAS::CSkelwingProcessRTAS() { effect = new Skelwing(&shellHostCallback); }

CSkelwingProcessRTAS::~CSkelwingProcessRTAS() { delete tempoSource; }

int32_t CSkelwingProcessRTAS::prepareHostTempo() {
    if (MIDIStartUp() == kRTASNoErr && !tempoSource) tempoSource = new CHostTempoSource(this);
    if (!GetMIDINode()) {
        const std::string& names = GetType() ? GetType()->GetTypeNames() : std::string();
        AddMIDINode(new CEffectMIDIRTASBufferedNode(names.substr(0, names.find('\n')).c_str()));
    }
    return RealTimeStartUp();
}

void CSkelwingProcessRTAS::updateControlValueInAlgorithm(int32_t index) {
    if (index < kFirstEffectControl || index > kLastEffectControl || !effect) return;
    int32_t v = 0;
    if (GetControlValue(index, &v) == kRTASNoErr) effect->setParameter(index, controlLongToFloat(v));
}

void CSkelwingProcessRTAS::applyNoteOns(int32_t frames) {
    const CEffectMIDIRTASBufferedNode* node = GetMIDINode();
    if (!node) return;
    int32_t count = 0;
    const BufferedMIDIEvent* events = node->GetBufferedEvents(&count);
    const float tuning = effect->midiTuning;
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
    effect->tempo = tempoSource ? float(tempoSource->GetTempo()) : 0.0f;
    applyNoteOns(frames);
    if (bypassed) {
        for (int32_t c = 0; c < GetNumChannels(); ++c)
            if (outputs[c] != inputs[c]) std::memmove(outputs[c], inputs[c], size_t(std::max(frames, 0)) * sizeof(float));
    } else {
        // The effect speaks to two outputs; a mono process has one, which stands in for both.
        const bool two = GetNumChannels() == 2;
        float* in[2] = {inputs[0], two ? inputs[1] : inputs[0]};
        float* out[2] = {outputs[0], two ? outputs[1] : outputs[0]};
        effect->processReplacing(in, out, frames);
    }
    meters.track(outputs, GetNumOutputs(), frames);
}

int32_t CSkelwingProcessRTAS::getMeters(int32_t* values, int32_t* clips) {
    return meters.read(*this, values, clips);
}

CProcess* createSkelwingProcessRTAS() { return new CSkelwingProcessRTAS; }
