#pragma once
#include <Carbon/Quartz.h>
#include <Carbon/QuickDraw.h>
