#pragma once
// The compander as RTAS hosts see it: maker, names and its mono and stereo effect types.
#include "CEffectGroup.h"

class CCompandGroup : public CEffectGroup {
public:
    CCompandGroup();
    void initialize() override;
    void createEffectTypes() override;
};
