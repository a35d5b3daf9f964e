#pragma once
// The phase scope's plug-in window as its RTAS process drives it: its editor, driven through the shell's
// custom UI. Only host-side changes of the samples control reach the editor; every highlight does.
#include "CShellCustomUI.h"

class COrvaneVSTEditor;
class IOrvaneProcess;

class COrvaneCustomUI : public CShellCustomUIOf<COrvaneVSTEditor> {
public:
    explicit COrvaneCustomUI(IOrvaneProcess* process);
};
