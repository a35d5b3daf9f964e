/*
 * Shows a SpectGroup record as filled spectra with curves over them, and lets the mouse redraw the
 * curve inside that same record. ensureMetrics checks the record and builds the tables that link
 * bins to x and rows to power; drawing and editing go on only after it has returned true. With two
 * channels the second panel is mirrored, so both grow away from the middle. mouseDown notes where
 * a stroke starts, and mouseTrack fills the bins between the last point and the new one.
 */
#include "TBSpect.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "TBDrawing.h"
#include "TBEditor.h"

namespace {

// Bin i is split over a[i] and a[2n - i], whose squares add up to its power; with n = 4, bin 1
// uses a[1] and a[7]. Bin 0 has a single entry, and the general form would read a[2n] for it.
float binPower(const float* a, int i, int n) {
    if (i == 0) return a[0] * a[0];
    return a[i] * a[i] + a[2 * n - i] * a[2 * n - i];
}

int clampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

TBSpect::TBSpect(TBEditor* editor, long x, long y, long width, long height, SpectGroup* g, long mode)
    : TBQDControl(editor, x, y, width, height, 0x7FFF, -1, 1.0f TB_QD_LOG(0)) {
    group = g;
    curveMode = static_cast<SInt32>(mode);
    // Must be null before ensureMetrics runs, because initMetrics begins by deleting the old
    // tables.
    rowPowerSpectrum = rowPowerCurve = nullptr;
    binToX = xToBin = nullptr;
    regionA = NewRgn();
    regionB = NewRgn();
    regionAB = NewRgn();
    subclassState = 0;
    panel0 = panel1 = Rect{0, 0, 0, 0};
    lastX = lastRow = lastBin = 0;
    pixelsPerBin = 1.0f;
    panelChannels = 0;
    ensureMetrics();
}

TBSpect::~TBSpect() {
    freeTables();
    DisposeRgn(regionA);
    DisposeRgn(regionB);
    DisposeRgn(regionAB);
}

void TBSpect::freeTables() {
    delete[] rowPowerSpectrum;
    delete[] rowPowerCurve;
    delete[] binToX;
    delete[] xToBin;
    rowPowerSpectrum = rowPowerCurve = nullptr;
    binToX = xToBin = nullptr;
    tableBins = tableRows = tableWidth = 0;
}

int TBSpect::rowOf(float p, const float* table, int h) {
    if (h < 1 || p > table[0]) return 0;
    // The table falls from top to bottom: find the first row below p.
    int lo = 1, hi = h;
    // Rows from 1 up to lo hold at least p, and hi is h or a row below p. For {100, 10, 1, 0.1}
    // and p = 5 the search tries rows 2 and 1 and ends at 2. A NaN fails the comparison each time
    // and ends at h.
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (table[mid] < p)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

int TBSpect::curveIndex(int i, int offset, int n) {
    long c = static_cast<long>(i) + offset;
    // Wraps once past n: with n = 512, bin 500 and offset 20 give 520, then 8. A sum of exactly n
    // stays n, the extra last entry. The result must be tested for -1 before it is used as an
    // index.
    if (c > n) c -= n;
    return (c < 0 || c > n) ? -1 : static_cast<int>(c);
}

// Spreads eight octaves over the width, from n/256 at the left edge up towards n. With width 800
// and n = 1024, x = 0 gives bin 4 and x = 400 gives bin 64.
int TBSpect::xToBinEntry(int x, int width, int n) {
    return static_cast<int>(std::pow(2.0f, x * 8.0f / width) * n * (1.0f / 256.0f));
}

// Inverse of xToBinEntry; bin 0 is set apart because zero has no logarithm. Bins below n/256 get a
// negative x, so bin 1 of 1024 lands near -200 for width 800.
int TBSpect::binToXEntry(int j, int width, int n) {
    if (j == 0) return 0;
    return static_cast<int>(std::log10(j * 256.0f / n) * (width * 0.125f) / std::log10(2.0f));
}

// Needs a checked group and panelChannels already at 1 or 2, since it divides by that count;
// ensureMetrics sees to both.
void TBSpect::initMetrics() {
    freeTables();
    const Rect& r = offscreenRect;
    const int W = r.right - r.left;
    const int H = r.bottom - r.top;
    const int n = group->bins;
    const int panelH = H / panelChannels;
    panel0 = Rect{r.top, r.left, static_cast<short>(r.top + panelH), r.right};
    panel1 = Rect{static_cast<short>(r.top + panelH), r.left, r.bottom, r.right};

    xToBin = new int[W > 0 ? W : 1];
    for (int x = 0; x < W; ++x) xToBin[x] = xToBinEntry(x, W, n);
    binToX = new int[n];
    for (int j = 0; j < n; ++j) binToX[j] = binToXEntry(j, W, n);

    rowPowerSpectrum = new float[panelH > 0 ? panelH : 1];
    rowPowerCurve = new float[panelH > 0 ? panelH : 1];
    const float s = (group->spectrumTopDb - group->spectrumBottomDb) / panelH;
    const float c = (group->curveTopDb - group->curveBottomDb) / panelH;
    // Rows step evenly in dB but are stored as power. From 0 to -90 dB over 300 rows a step is 0.3
    // dB, so row 100 is -30 dB, or 0.001. rowOf needs falling values, so the top limit must lie
    // above the bottom one.
    for (int row = 0; row < panelH; ++row) {
        rowPowerSpectrum[row] = std::pow(10.0f, (group->spectrumTopDb - row * s) * 0.1f);
        rowPowerCurve[row] = std::pow(10.0f, (group->curveTopDb - row * c) * 0.1f);
    }
    if (panelH < 1) rowPowerSpectrum[0] = rowPowerCurve[0] = 0.0f;
    tableBins = n;
    tableRows = panelH;
    tableWidth = W;
}

bool TBSpect::ensureMetrics() {
    // The record comes from the unit: a channel count other than 1 or 2 or no bins at all would
    // divide by zero or index tables that do not fit, so such a record is shown as empty.
    if (!group || !group->valid) return false;
    if (group->channels != 1 && group->channels != 2) return false;
    if (group->bins < 1) return false;
    if (panelChannels != group->channels || tableBins != group->bins || !xToBin) {
        const int W = offscreenRect.right - offscreenRect.left;
        pixelsPerBin = static_cast<float>(W) / group->bins;
        panelChannels = group->channels;
        initMetrics();
    }
    return true;
}

int TBSpect::xOfBin(int i) const {
    if (group->logFrequency == 1) return binToX[i];
    return static_cast<int>(i * pixelsPerBin);
}

int TBSpect::binAtX(int x) const {
    if (group->logFrequency == 1) return xToBin[clampInt(x, 0, tableWidth - 1)];
    return static_cast<int>(x / pixelsPerBin);
}

float TBSpect::rowPower(int row) const {
    if (tableRows < 1) return rowPowerCurve[0];
    return rowPowerCurve[clampInt(row, 0, tableRows - 1)];
}

// Kind 1 holds a packed spectrum and is shown by its power; other kinds hold one value per entry,
// found through the offset. Mode 1 shows the reciprocal: with scale 0.5 and k and weight 1, a
// stored 2 shows as 0.25 there and as 1 otherwise. The caller has to skip bins whose curveIndex is
// -1.
float TBSpect::shownCurvePower(const float* curve, int i, float k) const {
    const int n = group->bins;
    if (group->curveKind == 1) {
        const float p = binPower(curve, i, n);
        return curveMode == 1 ? (k * group->curveScale) / p : p * group->curveScale * k;
    }
    const int index = curveIndex(i, group->binOffset, n);
    const float c = curve[index];
    const float w = group->binWeights ? group->binWeights[index] : 1.0f;
    return curveMode == 1 ? (k * group->curveScale) / (c * w) : c * w * group->curveScale * k;
}

// Solves the unpacked case of shownCurvePower for the stored value, so the two must change
// together: in mode 1 a drawn 0.25 gives back the 2.
float TBSpect::editedCurveValue(float p, int index, float k) const {
    const float w = group->binWeights ? group->binWeights[index] : 1.0f;
    return curveMode == 1 ? (k * group->curveScale) / (p * w) : p / (group->curveScale * k * w);
}

void TBSpect::drawCurves(const float* curveLeft, const float* curveRight, RGBColor color) {
    const int n = group->bins;
    RGBForeColor(&color);
    for (int ch = 0; ch < group->channels; ++ch) {
        const float* curve = ch ? curveRight : curveLeft;
        if (!curve) continue;
        const float k = ch ? group->factorR : group->factorL;
        // Tracks the first point drawn, not bin 0, since a negative offset can skip the leading
        // bins.
        bool first = true;
        for (int i = 0; i < n; ++i) {
            if (group->curveKind != 1 && curveIndex(i, group->binOffset, n) < 0) continue;
            const int row = rowOf(shownCurvePower(curve, i, k), rowPowerCurve, tableRows);
            // The second channel counts rows up from the bottom: with panel1.bottom at 300, row 10
            // is y = 290.
            const short y = static_cast<short>(ch ? panel1.bottom - row : panel0.top + row);
            const short x = tbShort(xOfBin(i));
            if (first)
                MoveTo(x, y);
            else
                LineTo(x, y);
            first = false;
        }
    }
}

void TBSpect::drawText(const char* text, const Rect& box, RGBColor color) {
    Str255 str;
    tbToPascal(text, str);
    const short bw = box.right - box.left;
    const short bh = box.bottom - box.top;
    fontSize = 128;
    adjustFontSize(str, bw, bh);
    TextMode(srcOr);
    RGBForeColor(&color);
    FontInfo fi;
    GetFontInfo(&fi);
    MoveTo(static_cast<short>(box.left + ((bw - StringWidth(str)) >> 1)),
           static_cast<short>(box.bottom - (((bh - (fi.ascent + fi.descent)) >> 1) + fi.descent)));
    DrawString(str);
}

void TBSpect::drawReadout(RGBColor color) {
    // The mouse in the window port the control is copied into, not in the offscreen world.
    CGrafPtr current;
    GDHandle device;
    GetGWorld(&current, &device);
    // GetMouse answers in the coordinates of the current port, so the window port is put in place
    // for this call and the former one restored before text is drawn.
    SetGWorld(reinterpret_cast<CGrafPtr>(savedPort), device);
    Point mouse;
    GetMouse(&mouse);
    SetGWorld(current, device);

    if (mouse.h < bounds.left || mouse.h > bounds.right || mouse.v < bounds.top || mouse.v > bounds.bottom) return;
    const int n = group->bins;
    const int x = mouse.h - bounds.left;
    // The n bins span half the sample rate: bin 128 of 512 at 44100 is 5512.5 Hz. The level shown
    // beside it is that of the scale under the mouse, not of the curve.
    const float freq = binAtX(x) * group->sampleRate / (2.0f * n);
    char text[256];
    if (group->channels == 1) {
        const float level = 10.0f * std::log10(rowPower(mouse.v - bounds.top));
        std::snprintf(text, sizeof text, "channel 1 - %f Hz - %f dB", freq, level);
        Rect box = panel0;
        box.bottom = static_cast<short>(panel0.top + (panel0.bottom - panel0.top) / 16);
        drawText(text, box, color);
        return;
    }
    const int m = bounds.top + (bounds.bottom - bounds.top) / 2;
    Rect upper = panel0;
    upper.bottom = static_cast<short>(panel0.top + (panel0.bottom - panel0.top) / 8);
    if (mouse.v < m) {
        const float level = 10.0f * std::log10(rowPower(mouse.v - bounds.top));
        std::snprintf(text, sizeof text, "channel 1   %5.2f Hz   %4.2f dB", freq, level);
    } else {
        std::strcpy(text, "channel 1");
    }
    drawText(text, upper, color);
    Rect lower = panel1;
    lower.top = static_cast<short>(panel1.bottom - (panel1.bottom - panel1.top) / 8);
    if (mouse.v > m) {
        const float level = 10.0f * std::log10(rowPower(bounds.bottom - mouse.v));
        std::snprintf(text, sizeof text, "channel 2   %5.2f Hz   %4.2f dB", freq, level);
    } else {
        std::strcpy(text, "channel 2");
    }
    drawText(text, lower, color);
}

void TBSpect::drawQD() {
    // Guards against drawing again while a draw is under way; a return added further down must
    // also reset subclassState, or later draws would stop here.
    if (subclassState == 1) return;
    subclassState = 1;
    PenSize(1, 1);
    const RGBColor grey{0xF000, 0xF000, 0xF000};
    RGBForeColor(&grey);
    PaintRect(&offscreenRect);
    const RGBColor lightFore = tbLight(editor->getForeColor());
    const RGBColor lightBack = tbLight(editor->getBackColor());
    const RGBColor average = tbAverage(lightFore, lightBack);
    const RGBColor lightHilite = tbLight(editor->getHiliteColor());
    PenMode(srcOr);

    if (ensureMetrics()) {
        const int n = group->bins;
        const SpectGroup& g = *group;
        if (g.spectrumCount >= 1) {
            const RGBColor fore = editor->getForeColor();
            const RGBColor back = editor->getBackColor();
            for (int ch = 0; ch < g.channels; ++ch) {
                const float* in = ch ? g.inputSpectrumR : g.inputSpectrumL;
                const float* out = ch ? g.outputSpectrumR : g.outputSpectrumL;
                const Rect& panel = ch ? panel1 : panel0;
                const short base = ch ? panel.top : panel.bottom;
                auto outline = [&](const float* a, RgnHandle rgn) {
                    // Lines between OpenRgn and CloseRgn are recorded in the region instead of
                    // drawn, so the outline has to come back to its starting point.
                    OpenRgn();
                    MoveTo(panel.left, base);
                    for (int i = 0; i < n; ++i) {
                        const int row = rowOf(binPower(a, i, n), rowPowerSpectrum, tableRows);
                        LineTo(tbShort(xOfBin(i)), static_cast<short>(ch ? panel1.bottom - row : panel0.top + row));
                    }
                    LineTo(panel.right, base);
                    LineTo(panel.left, base);
                    CloseRgn(rgn);
                };
                if (!in) continue;
                outline(in, regionA);
                const bool withB = g.spectrumCount == 2 && out;
                if (withB) outline(out, regionB);
                // The areas go first, then their overlap in the average colour, and the frames
                // last so that no fill covers them.
                RGBForeColor(&lightFore);
                PaintRgn(regionA);
                if (withB) {
                    RGBForeColor(&lightBack);
                    PaintRgn(regionB);
                    SectRgn(regionA, regionB, regionAB);
                    RGBForeColor(&average);
                    PaintRgn(regionAB);
                }
                RGBForeColor(&fore);
                FrameRgn(regionA);
                if (withB) {
                    RGBForeColor(&back);
                    FrameRgn(regionB);
                }
            }
        }
        drawCurves(g.curveL, g.curveR, editor->getHiliteColor());
        if (g.referenceCurveL) drawCurves(g.referenceCurveL, g.referenceCurveR, lightHilite);
        drawReadout(lightHilite);
    }

    RGBBackColor(&backColor);
    RGBColor text = editor->getTextColor();
    RGBForeColor(&text);
    FrameRect(&offscreenRect);
    subclassState = 0;
}

void TBSpect::mouseDown(long x, long y) {
    if (!group || group->curveKind != 0) return;
    // A click may come before the first draw has built the tables.
    if (!ensureMetrics()) return;
    lastX = static_cast<SInt32>(x);
    lastRow = static_cast<SInt32>(group->channels == 2 && y > (height >> 1) ? panel1.bottom - y : y);
    lastBin = binAtX(clampInt(static_cast<int>(x), 0, tableWidth - 1));
    mouseIsDown = 1;
}

void TBSpect::mouseTrack(long x, long y) {
    if (!group || group->curveKind != 0) return;
    // A drag that had no press starts its own stroke here; if mouseDown refuses it, mouseIsDown
    // stays 0 and nothing is written.
    if (mouseIsDown == 0) mouseDown(x, y);
    if (group->valid && group->channels != 1 && group->channels != 2) {
        // No panel to edit: the stroke starts again from bin 0.
        lastBin = 0;
        return;
    }
    if (mouseIsDown == 0 || !ensureMetrics()) return;
    SpectGroup& g = *group;
    const int n = g.bins;
    const int w = bounds.right - bounds.left;
    const int h = bounds.bottom - bounds.top;
    const int cx = clampInt(static_cast<int>(x), 0, w - 1);
    int row = y < 1 ? 1 : (y > h - 1 ? h - 1 : static_cast<int>(y));

    float* curve = g.curveL;
    float k = g.factorL;
    if (g.channels == 2 && row >= (h >> 1)) {
        curve = g.curveR;
        k = g.factorR;
        row = panel1.bottom - row;
    }
    const int bin = binAtX(cx);
    // The segment is interpolated in power, not in dB: from bin 10 at 1.0 to bin 14 at 0.2, bin 12
    // gets 0.6. Filling the bins in between keeps a fast move from leaving gaps. Curve and factor
    // follow the panel of the new point for the whole segment.
    const float p0 = rowPower(lastRow);
    const float p1 = rowPower(row);
    auto write = [&](int b, float p) {
        const int index = curveIndex(b, g.binOffset, n);
        // An offset from the record that points outside the curve writes nothing.
        if (curve && index >= 0) curve[index] = editedCurveValue(p, index, k);
    };
    // With bin equal to lastBin neither branch runs, which also keeps the divisors from being
    // zero.
    if (lastBin < bin) {
        if (lastBin >= 0 && lastBin < n) {
            for (int b = lastBin; b <= bin && b < n; ++b)
                write(b, p0 + (b - lastBin) * (p1 - p0) / static_cast<float>(bin - lastBin));
        }
        g.edited = 1;
    } else if (bin < lastBin) {
        for (int b = bin; b <= lastBin; ++b) {
            if (b < 0 || b >= n) break;
            write(b, p1 + (b - bin) * (p0 - p1) / static_cast<float>(lastBin - bin));
        }
        g.edited = 1;
    }
    lastX = cx;
    lastRow = row;
    lastBin = bin;
}

// Ends the stroke; the next drag begins from its own start instead of joining the old one.
void TBSpect::mouseUp(long, long) { mouseIsDown = 0; }
