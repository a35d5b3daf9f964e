#pragma once
// The binaural plug-in window as its RTAS process drives it: its editor, driven through the shell's custom
// UI. Host-side changes of controls 2..24 reach the editor, highlights of controls 2..8.
#include "CShellCustomUI.h"

class CVSTEditor;
class IBinauralProcess;

class CBinauralCustomUI : public CShellCustomUIOf<CVSTEditor> {
public:
    explicit CBinauralCustomUI(IBinauralProcess* process);
};
