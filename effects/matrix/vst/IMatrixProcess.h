#pragma once
// What the matrix editor holds of its RTAS process: the shell's control access and the effect.
#include "IShellProcess.h"

class matrix;

class IMatrixProcess : public virtual IShellProcess {
public:
    virtual matrix* getAudioEffect() = 0;
};
