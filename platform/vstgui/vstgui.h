#pragma once
// The VSTGUI layer: frames, views, controls, drawing contexts and bitmaps.
#include "cbitmap.h"
#include "cdrawcontext.h"
#include "cframe.h"
#include "cgeometry.h"
#include "csplashscreen.h"
#include "cview.h"
