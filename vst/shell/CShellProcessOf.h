#pragma once
// The part of a VST/RTAS build's process that owns its VST effect: the effect as the editor's interface gives
// it, the host controls built from the build's list, the controls that reach the effect's parameter of the same
// index, the latency the host compensates, and the custom UI and effect deleted in that order. The real-time
// part adds the render, the host's tempo and the output meters.
#include <array>
#include <cstddef>
#include <cstdint>

#include "CShellProcess.h"
#include "ControlValue.h"
#include "ShellControls.h"
#include "ShellMeters.h"

template <class Effect, class Interface>
class CShellProcessOf : public CShellProcess, public Interface {
public:
    // The editor's custom UI goes first: the effect owns the editor it drives.
    ~CShellProcessOf() override {
        releaseCustomUI();
        delete effect;
        effect = nullptr;
    }

    Interface* getProcessInterface() { return this; }
    Effect* getEffect() { return effect; }
    Effect* getAudioEffect() override { return effect; }

    // library hooks
    void createControls() override {
        if (effect) setUpEffect();
        addShellControls(*this, controls, controlCount);
    }
    void updateControlValueInAlgorithm(int32_t index) override { forwardControl(index); }
    int32_t getLatency(int32_t* samples) override {
        *samples = latency;
        return kRTASNoErr;
    }

protected:
    // The build's host controls in order (the first is control 1), the controls firstEffectControl to
    // lastEffectControl that set the effect's parameter of the same index, and the latency in samples the host
    // compensates.
    template <size_t N>
    CShellProcessOf(const ShellControlSpec (&controls)[N], int32_t firstEffectControl, int32_t lastEffectControl,
                    int32_t latency = 0)
        : CShellProcessOf(controls, int(N), firstEffectControl, lastEffectControl, latency) {}
    template <size_t N>
    CShellProcessOf(const std::array<ShellControlSpec, N>& controls, int32_t firstEffectControl,
                    int32_t lastEffectControl, int32_t latency = 0)
        : CShellProcessOf(controls.data(), int(N), firstEffectControl, lastEffectControl, latency) {}

    // What the effect learns of the process before the controls are built (its channel count, its rate).
    virtual void setUpEffect() {}
    // A control of the effect's range passes its current value to the effect's parameter of the same index;
    // false for any other control, or when its value cannot be read.
    bool forwardControl(int32_t index) {
        if (index < firstEffectControl || index > lastEffectControl || !effect) return false;
        int32_t v = 0;
        if (GetControlValue(index, &v) != kRTASNoErr) return false;
        effect->setParameter(index, controlLongToFloat(v));
        return true;
    }

    Effect* effect = nullptr;

private:
    CShellProcessOf(const ShellControlSpec* controls, int controlCount, int32_t firstEffectControl,
                    int32_t lastEffectControl, int32_t latency)
        : controls(controls),
          controlCount(controlCount),
          firstEffectControl(firstEffectControl),
          lastEffectControl(lastEffectControl),
          latency(latency) {}

    const ShellControlSpec* const controls;
    const int controlCount;
    const int32_t firstEffectControl, lastEffectControl;
    const int32_t latency;
};

// The real-time process over a build's process: the render passes the host's sample rate and master bypass to
// the effect and keeps the output peaks the host's meters read. A build whose effect follows the host's tempo
// binds it at start-up and writes it to the effect before each render.
template <class Process>
class CShellProcessRTAS : public Process, public CEffectProcessRTAS {
public:
    ~CShellProcessRTAS() override { delete tempoSource; }

    void renderAudio(float** inputs, float** outputs, int32_t frames) override {
        this->effect->setSampleRate(float(this->GetSampleRate()));
        this->effect->setBypass(this->IsBypassed());
        this->effect->processReplacing(inputs, outputs, frames);
        meters.track(outputs, this->GetNumOutputs(), frames);
    }
    // A build whose render measures nothing leaves every meter at silence.
    int32_t getMeters(int32_t* values, int32_t* clips) override { return meters.read(*this, values, clips); }

protected:
    // The library's MIDI start-up, and the host's tempo bound when it succeeds.
    void bindHostTempo() {
        if (this->MIDIStartUp() == kRTASNoErr && !tempoSource) tempoSource = new CHostTempoSource(this);
    }
    // Start-up of a build that follows the host's tempo.
    int32_t startUpWithHostTempo() {
        bindHostTempo();
        return this->RealTimeStartUp();
    }
    // Without a tempo from the host the effect sees 0, which holds a synced LFO still.
    float hostTempo() const { return tempoSource ? float(tempoSource->GetTempo()) : 0.0f; }

    CHostTempoSource* tempoSource = nullptr;
    ShellMeters meters;
};
