#pragma once
// The spectral compander as RTAS hosts see it: maker, names and its mono and stereo effect types.
#include "CEffectGroup.h"

class CHalvornGroup : public CEffectGroup {
public:
    CHalvornGroup();
    void initialize() override;
    void createEffectTypes() override;
};
