// The binaural process's plug-in window.
#include "CBinauralCustomUI.h"

IBinauralCustomUI* createBinauralCustomUI(IBinauralProcess* process) { return new CBinauralCustomUI(process); }
