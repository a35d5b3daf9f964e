#pragma once
// Everything the views use of Carbon, QuickDraw and Quartz.
#include <Carbon/HIToolbox.h>
#include <Carbon/MacBase.h>
#include <Carbon/Quartz.h>
#include <Carbon/QuickDraw.h>
