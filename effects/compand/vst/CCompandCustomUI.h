#pragma once
// The compander window as its RTAS process drives it: its editor, driven through the shell's custom UI.
#include "CShellCustomUI.h"

class CCompandVSTEditor;
class ICompandProcess;

class CCompandCustomUI : public CShellCustomUIOf<CCompandVSTEditor> {
public:
    explicit CCompandCustomUI(ICompandProcess* process);
};
