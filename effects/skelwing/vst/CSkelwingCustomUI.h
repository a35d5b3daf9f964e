#pragma once
// The skelwing plug-in window as its RTAS process drives it: its editor, driven through the shell's custom
// UI. Host-side changes of controls 1..9 reach the editor, highlights of controls 1..8.
#include "CShellCustomUI.h"

class CSkelwingVSTEditor;
class ISkelwingProcess;

class CSkelwingCustomUI : public CShellCustomUIOf<CSkelwingVSTEditor> {
public:
    explicit CSkelwingCustomUI(ISkelwingProcess* process);
};
