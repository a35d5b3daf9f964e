#pragma once
// The spectral compander's plug-in window as its RTAS process drives it: its editor, driven through the
// shell's custom UI.
#include "CShellCustomUI.h"

class CVSTEditor;
class IHalvornProcess;

class CHalvornCustomUI : public CShellCustomUIOf<CVSTEditor> {
public:
    explicit CHalvornCustomUI(IHalvornProcess* process);
};
