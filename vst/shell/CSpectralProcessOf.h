#pragma once
// The process of a spectral build (the effects on the VST spectral engine): it drives its effect on one
// thread, so what the host and the window change reaches the effect's engine at once, as it would between
// two blocks, and the effect learns the channel count and rate before its controls are built.
#include <cstdint>

#include "CShellProcessOf.h"

template <class Effect, class Interface>
class CSpectralProcessOf : public CShellProcessOf<Effect, Interface> {
    using Base = CShellProcessOf<Effect, Interface>;

public:
    void updateControlValueInAlgorithm(int32_t index) override {
        if (this->forwardControl(index)) this->effect->takeChanges();
    }
    int32_t updateControlGraphic(int32_t index, int32_t value) override {
        const int32_t result = CShellProcess::updateControlGraphic(index, value);
        if (this->effect) this->effect->takeChanges();
        return result;
    }
    void doIdle() override {
        CShellProcess::doIdle();
        if (this->effect) this->effect->takeChanges();
    }

protected:
    using Base::Base;

    void setUpEffect() override {
        this->effect->stereoMode = this->GetNumChannels() == 2 ? 1 : 0;
        this->effect->setSampleRate(float(this->GetSampleRate()));
        this->effect->takeChanges();
    }
};
