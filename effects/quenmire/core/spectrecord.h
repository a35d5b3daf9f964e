#pragma once
// The spectrum display's record as both spectral editors fill it from the engine: bins, the input and output
// spectra of one pane per channel (channel 1 in both panes unless stereo), the display flags and the rate;
// curves, overlays and scales are the editor's own.
#include "VGSpect.h"
#include "spect.h"

inline void fillSpectRecord(VGSpectData& d, spect& fx, float curveTopDb, float curveBottomDb, int32_t* edited) {
    const bool two = fx.stereoMode == 1;
    d.bins = fx.halfSize;
    d.panes = two ? 2 : 1;
    d.channels = 2;
    d.spectTopDb = 0;
    d.spectBottomDb = -96;
    d.curveTopDb = curveTopDb;
    d.curveBottomDb = curveBottomDb;
    d.curveMode = 0;  // editable gain curves
    d.edited = edited;
    d.spectA1 = fx.inSpectrum[0];
    d.spectA2 = fx.shownSpectrum[0];
    d.spectB1 = fx.inSpectrum[two ? 1 : 0];
    d.spectB2 = fx.shownSpectrum[two ? 1 : 0];
    d.rotation = &fx.displayFlag;
    d.logScale = &fx.logScale;
    d.sampleRate = fx.getSampleRate();
}
