#pragma once
// What the morphing filter's editor holds of its RTAS process: the shell's control access and the effect.
#include "IShellProcess.h"

class quenmire;

class IQuenmireProcess : public virtual IShellProcess {
public:
    virtual quenmire* getAudioEffect() = 0;
};
