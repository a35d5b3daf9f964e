#pragma once
// The phase scope's plug-in window as its RTAS process drives it: its editor, driven through the shell's
// custom UI. Only host-side changes of the samples control reach the editor; every highlight does.
#include "CShellCustomUI.h"

class COrvaneVSTEditor;
class IOrvaneProcess;

class COrvaneCustomUI : public CShellCustomUI {
public:
    explicit COrvaneCustomUI(IOrvaneProcess* process);
    COrvaneVSTEditor* getEditor() const;

private:
    explicit COrvaneCustomUI(COrvaneVSTEditor* editor);
};
