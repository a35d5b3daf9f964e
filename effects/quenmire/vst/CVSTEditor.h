#pragma once
// The morphing filter's plug-in window: a VSTGUI editor of VG controls inside the RTAS host's window, with the
// curve-editing spectrum display.
#include <cstdint>

#include "CSpectralEditor.h"
#include "vgcontrols.h"

class IQuenmireProcess;
class quenmire;

class CVSTEditor : public CSpectralEditor {
public:
    static constexpr int kWidth = 440;
    static constexpr int kHeight = 370;

    CVSTEditor(IQuenmireProcess* process, quenmire* effect);
    ~CVSTEditor() override;

    bool open(void* window) override;

private:
    void refresh() override;
};
