/*
 * An inert panel with no value binding that paints nothing itself; subRgn shrinks its clip region.
 */
#include "TBBackground.h"

#include "TBDrawing.h"

TBBackground::TBBackground(TBEditor* editor, long x, long y, long width, long height)
    : TBQDControl(editor, x, y, width, height, 1, -1, 1.0f TB_QD_LOG(0)) {}

void TBBackground::subRgn(RgnHandle region) { DiffRgn(clipRegion, region, clipRegion); }

void TBBackground::drawQD() {}
