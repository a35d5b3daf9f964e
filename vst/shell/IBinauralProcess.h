#pragma once
// What the binaural editor holds of its RTAS process: the shell's control access and the effect.
#include "IShellProcess.h"

class binaural;

class IBinauralProcess : public virtual IShellProcess {
public:
    virtual binaural* getAudioEffect() = 0;
};
