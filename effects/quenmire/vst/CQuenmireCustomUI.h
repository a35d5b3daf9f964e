#pragma once
// The morphing filter's plug-in window as its RTAS process drives it: its editor, driven through the shell's
// custom UI.
#include "CShellCustomUI.h"

class CVSTEditor;
class IQuenmireProcess;

class CQuenmireCustomUI : public CShellCustomUIOf<CVSTEditor> {
public:
    explicit CQuenmireCustomUI(IQuenmireProcess* process);
};
