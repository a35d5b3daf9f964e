#pragma once
// The matrix plug-in as RTAS hosts see it: maker, names and its one stereo effect type.
#include "CEffectGroup.h"

class CMatrixGroup : public CEffectGroup {
public:
    CMatrixGroup();
    void initialize() override;
    void createEffectTypes() override;
};
