#pragma once
// What the compander editor holds of its RTAS process: the shell's control access and the effect.
#include "IShellProcess.h"

class compand;

class ICompandProcess : public virtual IShellProcess {
public:
    virtual compand* getAudioEffect() = 0;
};
