#pragma once
// The matrix plug-in window as its RTAS process drives it: its editor, driven through the shell's custom UI.
#include "CShellCustomUI.h"

class CMatrixVSTEditor;
class IMatrixProcess;

class CMatrixCustomUI : public CShellCustomUI {
public:
    explicit CMatrixCustomUI(IMatrixProcess* process);
    CMatrixVSTEditor* getEditor() const;

private:
    explicit CMatrixCustomUI(CMatrixVSTEditor* editor);
};
