#pragma once
// The spectral compander's plug-in window as its RTAS process drives it: its editor, driven through the
// shell's custom UI.
#include "CShellCustomUI.h"

class CVSTEditor;
class IHalvornProcess;

class CHalvornCustomUI : public CShellCustomUI {
public:
    explicit CHalvornCustomUI(IHalvornProcess* process);
    CVSTEditor* getEditor() const;

private:
    explicit CHalvornCustomUI(CVSTEditor* editor);
};
