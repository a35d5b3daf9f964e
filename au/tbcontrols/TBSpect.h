#pragma once
// Spectrum display and curve editor: input and output spectra as areas on a dB scale, the per-bin
// curve as a line over them, drawn anew with the mouse.
#include "SpectGroup.h"
#include "TBQDControl.h"

class TBSpect : public TBQDControl {
public:
    TBSpect(TBEditor* editor, long x, long y, long width, long height, SpectGroup* group, long curveMode);
    ~TBSpect() override;

    void initMetrics();

    void mouseDown(long x, long y) override;
    void mouseTrack(long x, long y) override;
    void mouseUp(long x, long y) override;
    void drawQD() override;

    // Row of power p against a falling table of h rows: 0 above the first entry, else the first row
    // below p, h when there is none.
    static int rowOf(float p, const float* table, int h);
    // Curve index of bin i rotated by offset, or -1 when it falls outside the n + 1 entries.
    static int curveIndex(int i, int offset, int n);
    // Entries of the logarithmic axis tables.
    static int xToBinEntry(int x, int width, int n);
    static int binToXEntry(int j, int width, int n);

    Rect panel0;
    Rect panel1;
    RgnHandle regionA;
    RgnHandle regionB;
    RgnHandle regionAB;
    SpectGroup* group;
    SInt32 curveMode;
    SInt32 panelChannels;
    float* rowPowerSpectrum;
    float* rowPowerCurve;
    int* binToX;
    int* xToBin;
    SInt32 lastX;
    SInt32 lastRow;
    SInt32 lastBin;
    float pixelsPerBin;

private:
    bool ensureMetrics();
    void freeTables();
    int xOfBin(int i) const;
    int binAtX(int x) const;
    float rowPower(int row) const;
    float shownCurvePower(const float* curve, int i, float k) const;
    float editedCurveValue(float p, int index, float k) const;
    void drawCurves(const float* curveLeft, const float* curveRight, RGBColor color);
    void drawReadout(RGBColor color);
    void drawText(const char* text, const Rect& box, RGBColor color);

    // What the tables were built for: the record may change its bin count under the display.
    int tableBins = 0;
    int tableRows = 0;
    int tableWidth = 0;
};
