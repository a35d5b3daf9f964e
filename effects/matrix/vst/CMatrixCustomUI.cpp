#include "CMatrixCustomUI.h"

#include "CMatrixVSTEditor.h"
#include "IMatrixProcess.h"
#include "matrix.h"

CMatrixCustomUI::CMatrixCustomUI(IMatrixProcess* process)
    : CShellCustomUIOf(process, matrix::kMidGain, matrix::kEncode, matrix::kMidGain, matrix::kEncode) {}
