#pragma once
// The phase scope as RTAS hosts see it: maker, names and its one stereo effect type.
#include "CEffectGroup.h"

class COrvaneGroup : public CEffectGroup {
public:
    COrvaneGroup();
    void initialize() override;
    void createEffectTypes() override;
};
