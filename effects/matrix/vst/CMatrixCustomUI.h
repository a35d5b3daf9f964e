#pragma once
// The matrix plug-in window as its RTAS process drives it: its editor, driven through the shell's custom UI.
#include "CShellCustomUI.h"

class CMatrixVSTEditor;
class IMatrixProcess;

class CMatrixCustomUI : public CShellCustomUIOf<CMatrixVSTEditor> {
public:
    explicit CMatrixCustomUI(IMatrixProcess* process);
};
