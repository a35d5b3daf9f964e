#pragma once
// What the spectral compander's editor holds of its RTAS process: the shell's control access and the effect.
#include "IShellProcess.h"

class dehiss;

class IHalvornProcess : public virtual IShellProcess {
public:
    virtual dehiss* getAudioEffect() = 0;
};
