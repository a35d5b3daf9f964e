#pragma once
// The spectral compander's plug-in window: a VSTGUI editor of VG controls inside the RTAS host's window, with
// the threshold curves drawn and edited over the spectra.
#include <cstdint>

#include "CSpectralEditor.h"
#include "vgcontrols.h"

class IHalvornProcess;
class dehiss;

class CVSTEditor : public CSpectralEditor {
public:
    static constexpr int kWidth = 445;
    static constexpr int kHeight = 370;

    CVSTEditor(IHalvornProcess* process, dehiss* effect);
    ~CVSTEditor() override;

    bool open(void* window) override;

private:
    void refresh() override;
};
