// This build has no plug-in window yet: the process runs without a custom UI and every window call is a no-op.
#include "IBinauralCustomUI.h"

IBinauralCustomUI* createBinauralCustomUI(IBinauralProcess*) { return nullptr; }
