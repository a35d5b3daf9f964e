#pragma once
// The binaural plug-in as RTAS hosts see it: maker, names and its one mono-in, stereo-out effect type.
#include "CEffectGroup.h"

class CBinauralNoUIGroup : public CEffectGroup {
public:
    CBinauralNoUIGroup();
    void initialize() override;
    void createEffectTypes() override;
};
