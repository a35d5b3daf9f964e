#pragma once
// Colour of the Quartz-drawn controls: components 0..255, scaled by 1/255 for Quartz.
#include <Carbon/MacBase.h>

struct TBColor {
    SInt32 red;
    SInt32 green;
    SInt32 blue;
};
