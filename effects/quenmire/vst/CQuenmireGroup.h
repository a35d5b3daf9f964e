#pragma once
// The morphing filter as RTAS hosts see it: maker, names and its mono and stereo effect types.
#include "CEffectGroup.h"

class CQuenmireGroup : public CEffectGroup {
public:
    CQuenmireGroup();
    void initialize() override;
    void createEffectTypes() override;
};
