#pragma once
// The skelwing plug-in as RTAS hosts see it: maker, names, a MIDI input, and a mono and a stereo type.
#include "CEffectGroup.h"

class CSkelwingGroup : public CEffectGroupMIDI {
public:
    CSkelwingGroup();
    void initialize() override;
    void createEffectTypes() override;
};
