/*
 * Sets up the shell's custom UI for controls 2 to 4, the effect's three parameters.
 */
#include "CMatrixCustomUI.h"

#include "CMatrixVSTEditor.h"
#include "IMatrixProcess.h"
#include "matrix.h"

CMatrixCustomUI::CMatrixCustomUI(IMatrixProcess* process)
    : CShellCustomUIOf(process, matrix::kFirstControl, matrix::kLastControl, matrix::kFirstControl,
                       matrix::kLastControl) {}
