/*
 * Fixes the control ranges for the binaural editor's custom UI.
 */
#include "CBinauralCustomUI.h"

#include "CVSTEditor.h"
#include "IBinauralProcess.h"
#include "binaural.h"

CBinauralCustomUI::CBinauralCustomUI(IBinauralProcess* process) : CShellCustomUIOf(process, 2, 24, 2, 8) {}
