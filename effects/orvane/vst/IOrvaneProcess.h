#pragma once
// What the phase scope's editor holds of its RTAS process: the shell's control access and the effect.
#include "IShellProcess.h"

class orvane;

class IOrvaneProcess : public virtual IShellProcess {
public:
    virtual orvane* getAudioEffect() = 0;
};
