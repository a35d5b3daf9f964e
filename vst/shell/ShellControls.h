#pragma once
// A VST/RTAS build's host controls as data: kind, range, step, default, whether the host may automate it.
#include "CProcess.h"

struct ShellControlSpec {
    enum Kind { onOff, linear, linearGain, discrete, logTime };  // logTime takes no step
    OSType id;
    const char* name;
    Kind kind;
    double min, max, step, defaultValue;
    bool automatable;
};

// Adds the controls to the process in table order (the first becomes control 1).
void addShellControls(CProcess& process, const ShellControlSpec* specs, int count);
