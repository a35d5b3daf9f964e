#pragma once
// The spectral compander's plug-in window: a VSTGUI editor of VG controls inside the RTAS host's window, with
// the threshold curves drawn and edited over the spectra.
#include <cstdint>

#include "CSpectralEditor.h"
#include "HalvikLayout.h"
#include "vgcontrols.h"

class IHalvornProcess;
class dehiss;

class CVSTEditor : public CSpectralEditor {
public:
    static constexpr int kWidth = halvik_layout::kWindow.vst.width;
    static constexpr int kHeight = halvik_layout::kWindow.vst.height;

    CVSTEditor(IHalvornProcess* process, dehiss* effect);
    ~CVSTEditor() override;

    bool open(void* window) override;

private:
    void refresh() override;
};
