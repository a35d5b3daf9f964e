#pragma once
// What the skelwing editor holds of its RTAS process: the shell's control access and the effect.
#include "IShellProcess.h"

class Skelwing;

class ISkelwingProcess : public virtual IShellProcess {
public:
    virtual Skelwing* getAudioEffect() = 0;
};
