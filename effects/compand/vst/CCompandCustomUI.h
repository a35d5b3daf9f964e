#pragma once
// The compander window as its RTAS process drives it: its editor, driven through the shell's custom UI.
#include "CShellCustomUI.h"

class CCompandVSTEditor;
class ICompandProcess;

class CCompandCustomUI : public CShellCustomUI {
public:
    explicit CCompandCustomUI(ICompandProcess* process);
    CCompandVSTEditor* getEditor() const;

private:
    explicit CCompandCustomUI(CCompandVSTEditor* editor);
};
